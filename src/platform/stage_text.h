// What both stages that draw the screens share about their texts (the Qt stage, and the
// libretro core's painter): the cut of a long text, the families that show the faces the
// screens name, the rounding of twips to pixels, the stage's scale, the pause's texts, and
// where and how captions show over a picture.
#pragma once

#include <string>
#include <string_view>

#include "platform/window.h"

namespace tarvo::platform {

// The most characters that a caption, a label or a line of a message box shows: a game's text
// of megabytes would otherwise exceed what a toolkit takes in one request and be drawn every
// frame. The text itself is kept whole; only its display is cut, with "..." at the cut.
inline constexpr int kMaxShownCharacters = 1000;
// The text as it shows: at most kMaxShownCharacters code points (a character stays whole), then
// "...". Only the head of a long text is read.
std::string shownText(std::string_view utf8);

// The installed family that shows a face that the screens name ("Courier" and "Courier New":
// the metric-compatible "Liberation Mono" that scripts/setup.sh installs); "" for the
// desktop's default face; the name itself for any other.
std::string installedFamily(std::string_view face);

// Twips to pixels at a scale, rounded to the nearest pixel.
int twipsToPixels(int twips, double scale = 1);
// A control's place in pixels, by its edges, so that controls that meet at one scale meet at
// every scale. The edges are rounded from an origin in twips (the picture's corner), so that
// the picture has the same size in pixels on every page whatever its place there.
struct PixelBox {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PixelBox&) const = default;
};
PixelBox scaledPlace(Rect place, double scale, int originLeft = 0, int originTop = 0);

// The one scale of every page on a stage of that size in pixels: the smaller of the ratios of
// the stage to the frame (kStageFrameWidth x kStageFrameHeight).
double stageScale(double width, double height);
// A font's size in pixels on the stage (points at 96 dpi, scaled), at least one.
int pointsToPixels(double points, double scale);

// The pause's title and how to go on from it, yellow on black in bold Courier.
inline constexpr const char* kPausedTitle = "PAUSED";
inline constexpr double kPausedPoints = 16, kPausedHintPoints = 9.75;
inline constexpr const char* kPausedFace = "Courier";
// The hint names the pad's Start where the pad is chosen, and the pad's way out (padLeave);
// Esc leads to the menu, or out of the game where there is none to go back to.
std::string pausedHint(bool padChosen, bool leavesToMenu = true, const char* padLeave = "Guide");
// The libretro core's names the RetroPad's buttons alone: RetroArch keeps P and Esc for itself,
// a RetroPad has no Guide, and leaving ends the game (there is no menu behind it).
inline constexpr const char* kRetroPadPausedHint = "Start resumes, Select+Start leaves";

// Captions: white lines on a dark box over the lower part of the picture, in the desktop's
// default face at a size that grows with the stage.
inline constexpr double kCaptionPoints = 13;
inline constexpr bool kCaptionBold = true;
inline constexpr unsigned kCaptionText = 0xFFFFFF, kCaptionBox = 0x101010;
// The box for text of that size (pixels) over a picture (pixels): centred, above the picture's
// foot by a margin, never above the picture's top, never wider than the picture.
PixelBox captionBox(PixelBox picture, int textWidth, int textHeight, double scale);
// The padding inside the box, in pixels, and the widest line of text, wrapped at words.
int captionPadding(double scale);
int captionTextWidth(PixelBox picture, double scale);

}  // namespace tarvo::platform
