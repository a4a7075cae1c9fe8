// What the two halves of bench_play share: generated videos with a frame marker, and figures.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The frame number is drawn into the top band of every frame: kMarkerBits blocks of
// kMarkerWidth x kMarkerHeight pixels, white for a set bit (bit 0 at the left).
constexpr int kMarkerBits = 10, kMarkerWidth = 64, kMarkerHeight = 48;

struct VideoSpec {
    std::string codec;  // "h264" or "mpeg2"
    int keyframeEvery;
    int seconds;
    bool sound = false;  // a 440 Hz tone, AAC stereo at 48 kHz
};

// A 640x480 29.97 fps testsrc2 video with the marker, made once in the folder.
std::filesystem::path makeVideo(const std::filesystem::path& folder, const VideoSpec& spec);
constexpr double kFps = 30000.0 / 1001.0;

struct Figures {
    double median = 0, p90 = 0;
};
Figures figures(std::vector<double> values);

// Seek delays through Tarvo's adapter, in this process (needs an X display).
int runSeekBench(const std::filesystem::path& folder, int seeks);

}  // namespace bench
