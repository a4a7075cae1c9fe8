/*
 * Makes the test videos by running ffmpeg, with each frame's number drawn across its top band as
 * black and white blocks, and reduces a list of measurements to a median and a 90th percentile.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_play.h"

namespace bench {

std::filesystem::path makeVideo(const std::filesystem::path& folder, const VideoSpec& spec) {
    // MP4, which is indexed: an MPEG program stream seeks by bytes, inexactly.
    const std::string name = spec.codec + "_g" + std::to_string(spec.keyframeEvery) + "_" +
                             std::to_string(spec.seconds) + "s" + (spec.sound ? "_sound" : "") + ".mp4";
    const std::filesystem::path file = folder / name;
    // A file is reused on its name alone, so after a change to the filters or encoder options
    // below, the old files have to be deleted.
    if (std::filesystem::exists(file)) return file;
    std::string filters = "drawbox=x=0:y=0:w=640:h=" + std::to_string(kMarkerHeight) + ":color=black:t=fill";
    // Block b is white when floor(n / 2^b) is odd: frame 5 lights blocks 0 and 2.
    for (int bit = 0; bit < kMarkerBits; ++bit)
        filters += ",drawbox=x=" + std::to_string(bit * kMarkerWidth) + ":y=0:w=" + std::to_string(kMarkerWidth) +
                   ":h=" + std::to_string(kMarkerHeight) + ":color=white:t=fill:enable='mod(floor(n/" +
                   std::to_string(1 << bit) + "),2)'";
    const std::string codec = spec.codec == "h264" ? "-c:v libx264 -preset veryfast -pix_fmt yuv420p"
                                                   : "-c:v mpeg2video -q:v 3 -bf 2";
    const std::string g = std::to_string(spec.keyframeEvery);
    const std::string sound = spec.sound ? " -c:a aac -ac 2 -ar 48000 " : " -an ";
    // Equal -g and -keyint_min, with scene-cut detection off, keep the keyframes exactly
    // spec.keyframeEvery frames apart.
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=30000/1001" +
                                std::string(spec.sound ? " -f lavfi -i sine=frequency=440:sample_rate=48000" : "") +
                                " -t " + std::to_string(spec.seconds) + " -vf \"" + filters + "\"" + sound + codec +
                                " -g " + g + " -keyint_min " + g + " -sc_threshold 0 '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", command.c_str());
        std::exit(1);
    }
    return file;
}

Figures figures(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the two middle values. Index n * 9 / 10 gives the 90th percentile: 54
    // of 60 values, and the largest of 10.
    return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values[(n * 9) / 10 < n ? (n * 9) / 10 : n - 1]};
}

}  // namespace bench
