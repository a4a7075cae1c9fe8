// Videos whose every frame carries its own number, for reading back which frame the player
// shows: kMarkerBits white-or-black blocks along the top, bit 0 at the left.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>

#include "platform/retro/ffmpeg_player.h"
#include "support/media_fixture.h"

namespace tarvo::retro::testing {

inline constexpr int kMarkerBits = 10, kMarkerBlock = 16, kMarkerFps = 25;

struct MarkerSpec {
    const char* name;
    const char* codec;  // ffmpeg's output options
    const char* extension;
    int keyframeEvery;
    int seconds = 12;
};
inline void PrintTo(const MarkerSpec& spec, std::ostream* out) { *out << spec.name; }

// Made once in the build's media folder; "" when ffmpeg fails. `sound` adds a tone.
inline std::string markerVideo(const MarkerSpec& spec, const std::string& sound = "") {
    std::string filters = "drawbox=x=0:y=0:w=iw:h=" + std::to_string(kMarkerBlock) + ":color=black:t=fill";
    for (int bit = 0; bit < kMarkerBits; ++bit)
        filters += ",drawbox=x=" + std::to_string(bit * kMarkerBlock) + ":y=0:w=" + std::to_string(kMarkerBlock) +
                   ":h=" + std::to_string(kMarkerBlock) + ":color=white:t=fill:enable='mod(floor(n/" +
                   std::to_string(1 << bit) + "),2)'";
    const std::string g = std::to_string(spec.keyframeEvery);
    const std::string file = tarvo::testing::mediaFolder() + "/marker_" + spec.name + (sound.empty() ? "" : "_sound") +
                             "." + spec.extension;
    const std::string input = "-f lavfi -i testsrc2=size=192x96:rate=" + std::to_string(kMarkerFps) + " -t " +
                              std::to_string(spec.seconds) +
                              (sound.empty() ? " -an" : " -f lavfi -i \"" + sound + "\" -shortest -c:a aac");
    const std::string arguments = input + " -vf \"" + filters + "\" " + spec.codec + " -g " + g + " -keyint_min " + g +
                                  " -sc_threshold 0";
    return tarvo::testing::makeMediaOnce(file, arguments) ? file : std::string();
}

// The number that the shown frame carries (-1 without a picture).
inline int markerOf(const VideoFrame& frame) {
    if (frame.empty() || frame.width < kMarkerBits * kMarkerBlock) return -1;
    int number = 0;
    const auto* row = reinterpret_cast<const std::uint8_t*>(frame.pixels) + frame.pitch * (kMarkerBlock / 2);
    for (int bit = 0; bit < kMarkerBits; ++bit) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + (bit * kMarkerBlock + kMarkerBlock / 2) * 4, 4);
        if (((pixel >> 8) & 0xFF) > 128) number |= 1 << bit;
    }
    return number;
}

}  // namespace tarvo::retro::testing
