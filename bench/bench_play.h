// What the two halves of bench_play share: generated videos with a frame marker, and figures.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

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

// The frame number shown in a player's area, or -1 when the band holds no clean marker (no
// picture yet).
int shownFrame(QWidget& area);

// What a seek made at `start` showed: the delay until the target frame appeared (none within
// 3 s: missed), and the frames on the way that are neither from before it nor the target.
// `pass` processes events between two looks at the screen.
struct SeekSeen {
    std::optional<double> delayMs;
    int wrong = 0;
};
SeekSeen watchSeek(QWidget& area, int before, int target, std::chrono::steady_clock::time_point start,
                   const std::function<void()>& pass);

// Seek delays through Tarvo's adapter, in this process (needs an X display).
int runSeekBench(const std::filesystem::path& folder, int seeks);
// Jumps with a spare decoder primed on the target and without: delays, wrong frames, and what
// the spare costs (bench_play_prime.cpp).
int runPrimeBench(const std::filesystem::path& folder, int jumps);
// Scene changes on the real game screen with the next scene's start primed and without: the
// delay to the next scene's first frame on the screen (bench_play_scenes.cpp).
int runSceneChangeBench(const std::filesystem::path& folder, int rounds);

}  // namespace bench
