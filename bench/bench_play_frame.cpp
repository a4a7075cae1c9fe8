// Reading the frame marker off the screen (bench_play.h), for the benchmarks that show a picture.
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "bench_play.h"

namespace bench {

int shownFrame(QWidget& area) {
    const double scale = std::min({1.0, area.width() / 640.0, area.height() / 480.0});
    const int left = static_cast<int>((area.width() - 640 * scale) / 2);
    const int top = static_cast<int>((area.height() - 480 * scale) / 2);
    const QPoint origin = area.mapToGlobal(QPoint(left, top));
    const int height = static_cast<int>(kMarkerHeight * scale);
    const QImage band = area.screen()->grabWindow(0, origin.x(), origin.y(), static_cast<int>(640 * scale), height)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (band.isNull()) return -1;
    int frame = 0;
    for (int bit = 0; bit < kMarkerBits; ++bit) {
        const int gray = qGray(band.pixel(static_cast<int>((bit * kMarkerWidth + kMarkerWidth / 2) * scale), height / 2));
        if (gray > 96 && gray < 160) return -1;  // between black and white: blended or no picture
        if (gray >= 160) frame |= 1 << bit;
    }
    return frame;
}

SeekSeen watchSeek(QWidget& area, int before, int target, std::chrono::steady_clock::time_point start,
                   const std::function<void()>& pass) {
    const auto elapsedMs = [start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    SeekSeen seen;
    int last = before;
    while (elapsedMs() < 3000) {
        pass();
        const int frame = shownFrame(area);
        if (frame == target) {
            seen.delayMs = elapsedMs();
            return seen;
        }
        // Anything but the frames from before the seek and the target is a wrong frame.
        if (frame >= 0 && frame != last && (frame < before || frame > before + 2)) ++seen.wrong;
        if (frame >= 0) last = frame;
    }
    return seen;
}

}  // namespace bench
