/*
 * Turns the screens' texts and twip measures into what a stage draws at its current size.
 * stageScale gives the one factor that the sizing functions take, and twipsToPixels does the
 * rounding for placed controls. Captions work in pixels: text wrapped to captionTextWidth is
 * measured by the caller, then captionBox adds the same padding around it.
 */
#include "platform/stage_text.h"

#include <algorithm>
#include <cmath>

#include "game/ascii.h"

namespace tarvo::platform {

std::string shownText(std::string_view utf8) {
    // Characters are counted by their lead bytes, up to the one past the limit: a text of
    // megabytes is not read whole.
    int count = 0;
    std::size_t at = 0;
    for (; at < utf8.size(); ++at) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        // The break comes at the lead byte of character 1001, so the cut never splits a character
        // and a text of exactly 1000 gets no dots.
        if ((byte & 0xC0) != 0x80 && count++ == kMaxShownCharacters) break;
    }
    if (at == utf8.size()) return std::string(utf8);
    return std::string(utf8.substr(0, at)) + "...";
}

std::string installedFamily(std::string_view face) {
    if (equalsIgnoringAsciiCase(face, "Courier") || equalsIgnoringAsciiCase(face, "Courier New"))
        return "Liberation Mono";
    return std::string(face);
}

int twipsToPixels(int twips, double scale) {
    return static_cast<int>(std::lround(twips * scale / kTwipsPerPixel));
}

PixelBox scaledPlace(Rect place, double scale, int originLeft, int originTop) {
    // Edges are rounded, not widths: at scale 1 from origin 0, left 7 and width 16 give edges 0
    // and 2, so 2 pixels, where 16 twips alone round to 1.
    const auto edge = [&](int twips, int from) { return twipsToPixels(from, scale) + twipsToPixels(twips - from, scale); };
    const int left = edge(place.left, originLeft), top = edge(place.top, originTop);
    return {left, top, edge(place.left + place.width, originLeft) - left, edge(place.top + place.height, originTop) - top};
}

double stageScale(double width, double height) {
    // At scale 1 the frame is 475 by 353 pixels, so a 950 by 1000 stage gets min(2, 2.83) = 2.
    const double frameW = static_cast<double>(kStageFrameWidth) / kTwipsPerPixel;
    const double frameH = static_cast<double>(kStageFrameHeight) / kTwipsPerPixel;
    return std::min(width / frameW, height / frameH);
}

int pointsToPixels(double points, double scale) {
    return std::max(1, static_cast<int>(std::lround(points * 96 / 72 * scale)));
}

std::string pausedHint(bool padChosen, bool leavesToMenu, const char* padLeave) {
    const std::string where = leavesToMenu ? " for the menu" : " to leave";
    if (!padChosen) return "P to resume, Esc" + where;
    return "P or Start to resume, Esc or " + std::string(padLeave) + where;
}

int captionPadding(double scale) { return std::max(2, static_cast<int>(std::lround(6 * scale))); }

int captionTextWidth(PixelBox picture, double scale) {
    return std::max(1, picture.width * 9 / 10 - 2 * captionPadding(scale));
}

PixelBox captionBox(PixelBox picture, int textWidth, int textHeight, double scale) {
    const int pad = captionPadding(scale);
    const int width = std::min(picture.width, textWidth + 2 * pad);
    const int height = std::min(picture.height, textHeight + 2 * pad);
    // A twentieth of the picture's height above its foot, clear of what a video shows at its edge.
    const int bottom = picture.top + picture.height - picture.height / 20;
    // A tall box would begin above the picture once the margin is taken off; max holds it at the
    // top.
    return {picture.left + (picture.width - width) / 2, std::max(picture.top, bottom - height), width, height};
}

}  // namespace tarvo::platform
