/*
 * Paints one frame of the desktop in layers: the window's page, its pictures, its labels and
 * captions, then an open box, then the pause. paintWindow() settles scale_, origin_ and page_
 * first, and the later layers build on them, so the order of the calls matters. Places come in
 * twips and are turned into canvas pixels before they are cut to the page. Text goes through
 * layOut() where it may need several lines, and each text is left out when its face is not found.
 * paintPicture() keeps its last result and scales again only when the picture or its size changes.
 */
#include "platform/retro/screen_painter.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

#include "platform/stage_text.h"

namespace tarvo::retro {

using platform::Color;
using platform::Rect;

namespace {

// The desktop's own colours for controls left at the toolkit's defaults.
constexpr std::uint32_t kDefaultText = 0x000000;
constexpr std::uint32_t kDefaultFace = 0xEFEFEF;
constexpr double kDefaultPoints = 9;

// Packs the colour as 0x00RRGGBB: r 255, g 128, b 0 gives 0xFF8000.
std::uint32_t rgb(Color colour, std::uint32_t fallback) {
    if (colour.isDefault) return fallback;
    return (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | colour.b;
}

PixelRect scaled(Rect place, double scale, int originX, int originY, Rect origin) {
    const platform::PixelBox box = platform::scaledPlace(place, scale, origin.left, origin.top);
    return {originX + box.left, originY + box.top, box.width, box.height};
}

// Boxes that do not meet give a size of 0, never a negative one: spans 0 to 10 and 20 to 30 give
// left 20, right 10 and width max(0, -10) = 0. The painting methods test for that and draw
// nothing.
PixelRect intersect(PixelRect a, PixelRect b) {
    const int left = std::max(a.left, b.left), top = std::max(a.top, b.top);
    const int right = std::min(a.left + a.width, b.left + b.width);
    const int bottom = std::min(a.top + a.height, b.top + b.height);
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

using platform::shownText;

// The four lines lie inside r, so a border does not make a box larger; text within has to keep
// clear of it by the line's width.
void frame(Canvas& canvas, PixelRect r, int line, std::uint32_t colour) {
    canvas.fill(r.left, r.top, r.width, line, colour);
    canvas.fill(r.left, r.top + r.height - line, r.width, line, colour);
    canvas.fill(r.left, r.top, line, r.height, colour);
    canvas.fill(r.left + r.width - line, r.top, line, r.height, colour);
}

}  // namespace

ScreenPainter::ScreenPainter() = default;

// sws_freeContext() accepts null, which is what scaler_ still holds if no picture was ever scaled.
ScreenPainter::~ScreenPainter() { sws_freeContext(scaler_); }

bool ScreenPainter::hasFaces() {
    return faces_.find(platform::installedFamily("Courier"), true) != nullptr &&
           faces_.find(platform::installedFamily(""), false) != nullptr;
}

void ScreenPainter::paint(const RetroPlatform& platform, Canvas& canvas) {
    // Each pixel is filled once: black only where no window covers the picture.
    const RetroWindow* window = platform.shownWindow();
    // The whole canvas until paintWindow() narrows it, so that the pause's title has a page to
    // stand on between two screens. scale_ is not reset here: without a window, the box and the
    // pause use the last window's scale.
    page_ = {0, 0, canvas.width, canvas.height};
    if (!window || !paintWindow(*window, canvas)) canvas.fill(0, 0, canvas.width, canvas.height, 0);
    if (const OpenBox* box = platform.openBox()) paintBox(*box, canvas);
    if (platform.isPaused()) paintPaused(canvas);
}

void ScreenPainter::paintPaused(Canvas& canvas) {
    TextFace* face = faces_.find(platform::installedFamily(platform::kPausedFace), true);
    if (!face) return;
    const int big = platform::pointsToPixels(platform::kPausedPoints, scale_);
    const int small = platform::pointsToPixels(platform::kPausedHintPoints, scale_);
    const std::string title = platform::kPausedTitle, hint = platform::kRetroPadPausedHint;
    const int padX = static_cast<int>(std::lround(12 * scale_)), padY = static_cast<int>(std::lround(4 * scale_));
    // As the desktop's stage shows it: the title in the middle of the page, the hint below it.
    const int titleW = face->width(title, big) + 2 * padX, titleH = face->lineHeight(big) + 2 * padY;
    const int hintW = face->width(hint, small) + 2 * padX, hintH = face->lineHeight(small) + 2 * padY;
    // Title and hint are centred each by its own width, so their left edges differ: on a page 950
    // wide a title box of 200 starts at 375, a hint box of 300 at 325.
    const PixelRect top{page_.left + (page_.width - titleW) / 2, page_.top + (page_.height - titleH) / 2, titleW, titleH};
    const PixelRect below{page_.left + (page_.width - hintW) / 2, top.top + titleH, hintW, hintH};
    const PixelRect all{0, 0, canvas.width, canvas.height};
    for (const PixelRect& r : {top, below}) {
        const PixelRect shown = intersect(r, all);
        canvas.fill(shown.left, shown.top, shown.width, shown.height, 0x000000);
    }
    face->draw(canvas, all, top.left + padX, top.top + padY, title, big, 0xFFFF00);
    face->draw(canvas, all, below.left + padX, below.top + padY, hint, small, 0xFFFF00);
}

bool ScreenPainter::paintWindow(const RetroWindow& window, Canvas& canvas) {
    // Returning before scale_ and page_ are touched lets paint() fill the canvas with black
    // instead.
    if (window.width() <= 0 || window.height() <= 0) return false;
    // One scale for every window, that of the stage's frame, and a picture in the middle of the
    // canvas wherever its window has it, as the desktop's stage lays them out; a window without
    // a picture lies in the middle.
    scale_ = platform::stageScale(canvas.width, canvas.height);
    // Over the picture: the picture is as large as the canvas allows, and the lines above and
    // below it are drawn over its edges.
    const bool over = linesOverPicture_ && !window.players().empty();
    const Rect picturePlace = over ? window.players().front().place : Rect{};
    // The smaller ratio wins, so that the whole picture stays visible. A place of 640 by 480
    // layout pixels on a canvas of 950 by 706 gives min(1.484, 1.471) = 1.471, and the picture
    // becomes about 941 by 706.
    if (over)
        scale_ = std::min(canvas.width * static_cast<double>(platform::kTwipsPerPixel) / picturePlace.width,
                          canvas.height * static_cast<double>(platform::kTwipsPerPixel) / picturePlace.height);
    const int shownW = platform::twipsToPixels(window.width(), scale_);
    const int shownH = platform::twipsToPixels(window.height(), scale_);
    int originX = (canvas.width - shownW) / 2, originY = (canvas.height - shownH) / 2;
    origin_ = {};
    if (!window.players().empty()) {
        origin_ = window.players().front().place;
        const PixelRect picture = scaled(origin_, scale_, 0, 0, origin_);
        // Chosen so that the picture, not the window, is centred; the origin may well be negative.
        // With a canvas 950 wide and a picture 754 wide that lies 40 into the window, originX is
        // 98 - 40 = 58, which puts the picture at 98.
        originX = (canvas.width - picture.width) / 2 - picture.left;
        originY = (canvas.height - picture.height) / 2 - picture.top;
    }
    const PixelRect page = intersect({originX, originY, shownW, shownH}, {0, 0, canvas.width, canvas.height});
    page_ = page;
    // The black bars around the page, then the page.
    canvas.fill(0, 0, canvas.width, page.top, 0);
    // The bars are measured from the page already cut to the canvas, so bars and page together
    // cover it without overlapping. A page at 58 that is 834 wide leaves 58 on either side.
    canvas.fill(0, page.top + page.height, canvas.width, canvas.height - page.top - page.height, 0);
    canvas.fill(0, page.top, page.left, page.height, 0);
    canvas.fill(page.left + page.width, page.top, canvas.width - page.left - page.width, page.height, 0);
    canvas.fill(page.left, page.top, page.width, page.height, rgb(window.background(), kDefaultFace));

    // Pictures come before the labels, so that a label whose place overlaps a picture, or is moved
    // onto it below, stays readable.
    for (const auto& placed : window.players()) {
        const PixelRect area = intersect(scaled(placed.place, scale_, originX, originY, origin_), page);
        paintPicture(placed.player->frame(), area, scale_, placed.place, canvas);
    }
    for (const auto& label : window.labels()) {
        if (!label->isVisible()) continue;
        int shift = 0;  // twips down
        if (over) {
            const Rect p = label->place();
            // A label wholly above the picture moves down until its top meets the picture's top;
            // one wholly below moves up until the bottoms meet. With the picture from 600 to 6000
            // twips, a label at 100 moves by 500, and one from 6100 to 6400 by -400. A label
            // beside or across the picture stays where it is.
            if (p.top + p.height <= picturePlace.top) shift = picturePlace.top - p.top;
            else if (p.top >= picturePlace.top + picturePlace.height)
                shift = picturePlace.top + picturePlace.height - (p.top + p.height);
        }
        paintLabel(*label, scale_, originX, originY + platform::twipsToPixels(shift, scale_), page, canvas);
    }
    // Captions come last, over any label moved onto the picture, and only a window with a player
    // has a place for them.
    if (!window.players().empty()) {
        const PixelRect picture = intersect(scaled(origin_, scale_, originX, originY, origin_), page);
        paintCaptions(window.captionText(), picture, canvas);
    }
    return true;
}

void ScreenPainter::paintCaptions(const std::string& text, PixelRect picture, Canvas& canvas) {
    // Empty text gives no face either, so the one test below covers both cases.
    TextFace* face = text.empty() ? nullptr : faces_.find(platform::installedFamily(""), platform::kCaptionBold);
    if (!face || picture.width <= 0 || picture.height <= 0) return;
    const int pixels = platform::pointsToPixels(platform::kCaptionPoints, scale_);
    const platform::PixelBox area{picture.left, picture.top, picture.width, picture.height};
    const std::vector<std::string> lines =
        layOut(*face, shownText(text), pixels, platform::captionTextWidth(area, scale_));
    const int lineHeight = face->lineHeight(pixels);
    // captionBox() needs the size of the finished text, so the lines are broken and measured
    // before anything is filled.
    int widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, face->width(line, pixels));
    const platform::PixelBox box =
        platform::captionBox(area, widest, lineHeight * static_cast<int>(lines.size()), scale_);
    const PixelRect shown{box.left, box.top, box.width, box.height};
    canvas.fill(shown.left, shown.top, shown.width, shown.height, platform::kCaptionBox);
    int y = shown.top + platform::captionPadding(scale_);
    for (const std::string& line : lines) {
        if (y + lineHeight > shown.top + shown.height) break;  // a caption taller than the picture
        // Each line is centred by its own width, not by that of the widest.
        face->draw(canvas, shown, shown.left + (shown.width - face->width(line, pixels)) / 2, y, line, pixels,
                   platform::kCaptionText);
        y += lineHeight;
    }
}

void ScreenPainter::paintPicture(const VideoFrame& picture, PixelRect area, double scale, Rect place,
                                 Canvas& canvas) {
    if (picture.empty() || area.width <= 0 || area.height <= 0) return;
    // Fitted into the place at the layout's own size, never enlarged there; then scaled with
    // the rest of the window.
    const double placeW = static_cast<double>(place.width) / platform::kTwipsPerPixel;
    const double placeH = static_cast<double>(place.height) / platform::kTwipsPerPixel;
    // The 1.0 stops enlargement before the window's scale is applied. In a place of 640 by 480 at
    // scale 1.5, a 320 by 240 picture comes out at 480 by 360, and one of 1280 by 960 is first
    // halved and comes out at 960 by 720.
    const double fit = std::min({placeW / picture.width, placeH / picture.height, 1.0}) * scale;
    // The clamp keeps the picture inside area whatever the rounding or the page's edge does. The
    // copy at the end checks no bounds and relies on it.
    const int outW = std::clamp(static_cast<int>(std::lround(picture.width * fit)), 1, area.width);
    const int outH = std::clamp(static_cast<int>(std::lround(picture.height * fit)), 1, area.height);
    const int x = area.left + (area.width - outW) / 2, y = area.top + (area.height - outH) / 2;
    const std::size_t words = static_cast<std::size_t>(picture.width) * picture.height;
    // The sizes are compared first: only when they match does source_ hold enough pixels for the
    // comparison row by row.
    bool same = picture.width == sourceW_ && picture.height == sourceH_ && outW == scaledW_ && outH == scaledH_;
    // picture.pitch is in bytes, hence the division by 4, and may include padding at the end of a
    // row. source_ holds the rows packed, picture.width pixels each.
    for (int row = 0; same && row < picture.height; ++row)
        same = std::equal(picture.pixels + row * (picture.pitch / 4), picture.pixels + row * (picture.pitch / 4) + picture.width,
                          source_.begin() + static_cast<std::ptrdiff_t>(row) * picture.width);
    if (!same) {
        // Reuses the context while the sizes stay the same and replaces it otherwise. BGR0 in
        // memory is a 0x00RRGGBB word on a little-endian machine, the form that rgb() makes.
        scaler_ = sws_getCachedContext(scaler_, picture.width, picture.height, AV_PIX_FMT_BGR0, outW, outH,
                                       AV_PIX_FMT_BGR0, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        // Up to here the stored pixels and sizes are untouched, so they still belong together
        // after a failure.
        if (!scaler_) return;
        source_.resize(words);
        for (int row = 0; row < picture.height; ++row)
            std::copy_n(picture.pixels + row * (picture.pitch / 4), picture.width,
                        source_.begin() + static_cast<std::ptrdiff_t>(row) * picture.width);
        scaled_.resize(static_cast<std::size_t>(outW) * outH);
        const auto* src = reinterpret_cast<const std::uint8_t*>(source_.data());
        const int srcStride = picture.width * 4;
        auto* dst = reinterpret_cast<std::uint8_t*>(scaled_.data());
        const int dstStride = outW * 4;
        sws_scale(scaler_, &src, &srcStride, 0, picture.height, &dst, &dstStride);
        // Recorded only now that source_ and scaled_ hold this picture; these four sizes are what
        // lets the next call trust both buffers.
        sourceW_ = picture.width;
        sourceH_ = picture.height;
        scaledW_ = outW;
        scaledH_ = outH;
    }
    // Runs for a kept picture too, because the page was filled over the old one. canvas.pitch
    // counts pixels here, not bytes.
    for (int row = 0; row < outH; ++row)
        std::copy_n(scaled_.begin() + static_cast<std::ptrdiff_t>(row) * outW, outW, canvas.pixels + (y + row) * canvas.pitch + x);
}

std::vector<std::string> ScreenPainter::layOut(TextFace& face, const std::string& text, int pixels,
                                               int width) {
    std::vector<std::string> lines;
    std::string paragraph;
    auto wrap = [&](const std::string& para) {
        std::string line;
        std::size_t at = 0;
        // The test is <= so that an empty paragraph still makes one pass and yields one empty
        // line, which keeps blank lines in the text.
        while (at <= para.size()) {
            const std::size_t blank = std::min(para.find(' ', at), para.size());
            const std::string word = para.substr(at, blank - at);
            const std::string joined = line.empty() ? word : line + " " + word;
            // A line is closed only when it already holds something, so a word wider than the
            // width gets a line of its own, unbroken. If "one two" fits and "one two three" does
            // not, the lines are "one two" and "three".
            if (!line.empty() && face.width(joined, pixels) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = joined;
            }
            at = blank + 1;
        }
        lines.push_back(line);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            wrap(paragraph);
            paragraph.clear();
            // Skips the LF of a CR LF pair, so that "a\r\nb" gives two lines and not three.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            paragraph += text[i];
        }
    }
    // The text after the last break; empty text thus gives one empty line, and the result is never
    // empty.
    wrap(paragraph);
    return lines;
}

void ScreenPainter::paintLabel(const RetroLabel& label, double scale, int originX, int originY,
                               PixelRect clip, Canvas& canvas) {
    const PixelRect box = scaled(label.place(), scale, originX, originY, origin_);
    const PixelRect shown = intersect(box, clip);
    if (shown.width <= 0 || shown.height <= 0) return;
    const std::uint32_t fg = rgb(label.foreground(), kDefaultText);
    canvas.fill(shown.left, shown.top, shown.width, shown.height, rgb(label.background(), kDefaultFace));
    // At least one pixel, so that a border does not vanish at a scale below 0.5.
    const int line = std::max(1, static_cast<int>(std::lround(scale)));
    // Takes the whole box and not the visible part, so that a label cut by the page gets no border
    // line along the cut.
    if (label.border()) frame(canvas, box, line, fg);
    const platform::Font font = label.font();
    TextFace* face = faces_.find(platform::installedFamily(font.face), font.bold);
    const std::string& text = label.content();
    // A label without text or face has its background and border by now; only the writing is left
    // out.
    if (!face || text.empty()) return;
    const double points = font.points > 0 ? font.points : kDefaultPoints;
    const int pixels = platform::pointsToPixels(points, scale);
    const int inset = label.border() ? line : 0;
    const int textWidth = box.width - 2 * inset;
    int y = box.top + inset;
    const int lineHeight = face->lineHeight(pixels);
    for (const std::string& row : layOut(*face, shownText(text), pixels, textWidth)) {
        int x = box.left + inset;
        // Other alignments start at the left edge. The width is that of the box between its
        // borders, even where the page cuts the label, so the text does not shift with the cut.
        if (label.alignment() == platform::Alignment::Center) x += (textWidth - face->width(row, pixels)) / 2;
        face->draw(canvas, shown, x, y, row, pixels, fg);
        y += lineHeight;
        // Rows that would begin below the visible part are skipped; one that begins inside it is
        // still drawn, with shown as its limit.
        if (y >= shown.top + shown.height) break;
    }
}

void ScreenPainter::paintBox(const OpenBox& box, Canvas& canvas) {
    TextFace* face = faces_.find(platform::installedFamily(""), false);
    if (!face) return;
    const double scale = std::max(1.0, scale_);
    const int pixels = platform::pointsToPixels(kDefaultPoints, scale);
    const int pad = static_cast<int>(std::lround(12 * scale));
    // Text and padding together take at most four fifths of the canvas: at 950 wide and scale 1
    // the padding is 12, so lines wrap at 760 - 24 = 736.
    const int maxText = canvas.width * 4 / 5 - 2 * pad;
    const std::vector<std::string> lines = layOut(*face, shownText(box.text), pixels, maxText);
    const int lineHeight = face->lineHeight(pixels);
    int textWidth = face->width(shownText(box.title), pixels);
    for (const std::string& line : lines) textWidth = std::max(textWidth, face->width(line, pixels));
    // The title is not wrapped, so without this limit a long one would widen the box past the four
    // fifths.
    textWidth = std::min(textWidth, maxText);
    const int buttonW = static_cast<int>(std::lround(75 * scale)), buttonH = lineHeight + pad / 2;
    const int titleH = lineHeight + pad / 2;
    const int w = std::max(textWidth, buttonW) + 2 * pad;
    // With scale 1, two lines of height 16 give 22 + 12 + 32 + 12 + 22 + 12 = 112: title bar, text
    // and button with the padding between and below. More lines than the canvas can hold do not
    // make the box higher than the canvas.
    const int h = std::min(canvas.height, titleH + pad + static_cast<int>(lines.size()) * lineHeight + pad +
                                              buttonH + pad);
    const PixelRect whole{(canvas.width - w) / 2, (canvas.height - h) / 2, w, h};
    canvas.fill(whole.left, whole.top, w, h, kDefaultFace);
    canvas.fill(whole.left, whole.top, w, titleH, 0x2B4F81);
    frame(canvas, whole, std::max(1, static_cast<int>(scale)), 0x404040);
    face->draw(canvas, whole, whole.left + pad, whole.top + pad / 4, shownText(box.title), pixels, 0xFFFFFF);
    int y = whole.top + titleH + pad;
    for (const std::string& line : lines) {
        face->draw(canvas, whole, whole.left + pad, y, line, pixels, kDefaultText);
        y += lineHeight;
    }
    // Placed from the bottom of the box and painted after the text, so that the button stays
    // visible when the text is too long for the box.
    const PixelRect button{whole.left + (w - buttonW) / 2, whole.top + h - pad - buttonH, buttonW, buttonH};
    canvas.fill(button.left, button.top, button.width, button.height, 0xE1E1E1);
    frame(canvas, button, std::max(1, static_cast<int>(scale)), 0x3C7FB1);
    face->draw(canvas, button, button.left + (buttonW - face->width("OK", pixels)) / 2, button.top + pad / 4,
               "OK", pixels, kDefaultText);
}

}  // namespace tarvo::retro
