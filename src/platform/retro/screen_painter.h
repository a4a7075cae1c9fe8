// Draws what the player sees of the core's desktop into one picture of the core's base size:
// the shown window scaled by the stage frame's factor (the smaller of the width and height
// ratios) on black, its picture in the middle, as the desktop's stage shows it; in it each media player's picture (fitted
// into its place, never enlarged beyond the layout's own size but growing with the scale) and
// each visible label above it; then an open message box, or the pause.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/retro/retro_platform.h"
#include "platform/retro/text_face.h"

struct SwsContext;

namespace tarvo::retro {

// Twice the stage's frame (475 x 353 pixels at 96 dpi, in which every screen of a game fits): a
// 640x480 video shows at 754x606, and the score line's 9.75-point Courier is 26 pixels high.
inline constexpr int kBaseWidth = 950;
inline constexpr int kBaseHeight = 706;

class ScreenPainter {
public:
    ScreenPainter();
    ~ScreenPainter();
    ScreenPainter(const ScreenPainter&) = delete;
    ScreenPainter& operator=(const ScreenPainter&) = delete;

    // Paints the platform's shown window and box into canvas (black where there is none).
    void paint(const RetroPlatform& platform, Canvas& canvas);
    // Whether the faces for the screens' texts were found (false: texts are left out).
    bool hasFaces();
    // The picture of a window that plays video fills the canvas, and the lines above and below
    // it (the score line, the hint) are drawn over its edges; else the stage's layout.
    void setLinesOverPicture(bool over) { linesOverPicture_ = over; }

private:
    // False (nothing painted) for a window of no size.
    bool paintWindow(const RetroWindow& window, Canvas& canvas);
    void paintPicture(const VideoFrame& frame, PixelRect area, double scale, platform::Rect place,
                      Canvas& canvas);
    void paintLabel(const RetroLabel& label, double scale, int originX, int originY, PixelRect clip,
                    Canvas& canvas);
    void paintBox(const OpenBox& box, Canvas& canvas);
    // "PAUSED" in the middle of the page, with how to go on.
    void paintPaused(Canvas& canvas);
    // The caption lines over the lower part of the picture, on a dark box.
    void paintCaptions(const std::string& text, PixelRect picture, Canvas& canvas);
    // Lines of text as they fit a width: CR LF, CR and LF break, words wrap.
    std::vector<std::string> layOut(TextFace& face, const std::string& text, int pixels, int width);

    TextFaces faces_;
    SwsContext* scaler_ = nullptr;
    // The last picture scaled, and what it was scaled from: a video shows each of its frames
    // for two or more of the core's, and scaling is the dearest part of a frame.
    std::vector<std::uint32_t> source_, scaled_;
    int sourceW_ = 0, sourceH_ = 0, scaledW_ = 0, scaledH_ = 0;
    double scale_ = 1;
    PixelRect page_;        // where the shown window lies on the canvas
    platform::Rect origin_;  // the picture's place: the origin of the rounding (stage_text.h)
    bool linesOverPicture_ = false;
};

}  // namespace tarvo::retro
