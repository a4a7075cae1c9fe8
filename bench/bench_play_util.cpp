#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_play.h"

namespace bench {

std::filesystem::path makeVideo(const std::filesystem::path& folder, const VideoSpec& spec) {
    const std::string name = spec.codec + "_g" + std::to_string(spec.keyframeEvery) + "_" +
                             std::to_string(spec.seconds) + "s.mp4";  // indexed: an MPEG program stream
                                                                   // seeks by bytes, inexactly
    const std::filesystem::path file = folder / name;
    if (std::filesystem::exists(file)) return file;
    std::string filters = "drawbox=x=0:y=0:w=640:h=" + std::to_string(kMarkerHeight) + ":color=black:t=fill";
    for (int bit = 0; bit < kMarkerBits; ++bit)
        filters += ",drawbox=x=" + std::to_string(bit * kMarkerWidth) + ":y=0:w=" + std::to_string(kMarkerWidth) +
                   ":h=" + std::to_string(kMarkerHeight) + ":color=white:t=fill:enable='mod(floor(n/" +
                   std::to_string(1 << bit) + "),2)'";
    const std::string codec = spec.codec == "h264" ? "-c:v libx264 -preset veryfast -pix_fmt yuv420p"
                                                   : "-c:v mpeg2video -q:v 3 -bf 2";
    const std::string g = std::to_string(spec.keyframeEvery);
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=30000/1001 -t " +
                                std::to_string(spec.seconds) + " -vf \"" + filters + "\" -an " + codec + " -g " + g +
                                " -keyint_min " + g + " -sc_threshold 0 '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", command.c_str());
        std::exit(1);
    }
    return file;
}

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

Figures figures(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values[(n * 9) / 10 < n ? (n * 9) / 10 : n - 1]};
}

}  // namespace bench
