// The libretro core's media player on its own: the seek delay on the video clock (the wall
// time of one advance that seeks exactly and decodes to the target frame, read back from the
// frame marker) for keyframes every 15 and 250 frames, and the CPU time and memory that a
// second of play costs, decoding the picture and the sound as the core does each retro_run.
// Needs no display.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "bench_play.h"
#include "platform/retro/ffmpeg_player.h"
#include "platform/retro/stream_decoder.h"

namespace bench {
namespace {

using tarvo::retro::FfmpegPlayer;

// Exact frame times at the videos' 30000/1001.
std::int64_t frameNs(std::int64_t n) { return n * 1001 * 1'000'000'000 / 30000; }

double wallMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The frame number in the picture's top band, -1 when the band holds no clean marker.
int shownFrame(const tarvo::retro::VideoFrame& frame) {
    if (frame.empty() || frame.width < kMarkerBits * kMarkerWidth) return -1;
    const auto* row = reinterpret_cast<const std::uint8_t*>(frame.pixels) + frame.pitch * (kMarkerHeight / 2);
    int number = 0;
    for (int bit = 0; bit < kMarkerBits; ++bit) {
        std::uint32_t pixel = 0;
        std::memcpy(&pixel, row + (bit * kMarkerWidth + kMarkerWidth / 2) * 4, 4);
        const int green = static_cast<int>((pixel >> 8) & 0xFF);
        if (green > 96 && green < 160) return -1;
        if (green >= 160) number |= 1 << bit;
    }
    return number;
}

void seekDelays(const std::filesystem::path& folder, int seeks) {
    std::printf("Seek delay on the video clock: one advance that seeks exactly to the target frame "
                "(%d seeks each, 640x480 29.97 fps, paused, %d decoder threads)\n", seeks,
                tarvo::retro::kDecoderThreads);
    std::printf("%-14s %9s %9s %9s %7s\n", "video", "median", "p90", "max", "wrong");
    for (const VideoSpec& spec : {VideoSpec{"h264", 15, 30}, VideoSpec{"h264", 250, 30}, VideoSpec{"mpeg2", 15, 30},
                                  VideoSpec{"mpeg2", 250, 30}}) {
        const std::filesystem::path file = makeVideo(folder, spec);
        FfmpegPlayer player;
        player.setPaused(true);  // each advance shows the target, not a frame after it
        player.setURL(file.string());
        std::int64_t frames = 0;
        player.advance(frameNs(frames + 1) - frameNs(frames));
        ++frames;
        std::mt19937 random(22);
        std::uniform_real_distribution<double> anywhere(0.0, spec.seconds - 0.5);
        std::vector<double> delays;
        int wrong = 0;
        for (int i = 0; i < seeks; ++i) {
            const double target = anywhere(random);
            player.setCurrentPosition(target);
            const double start = wallMs();
            player.advance(frameNs(frames + 1) - frameNs(frames));
            delays.push_back(wallMs() - start);
            ++frames;
            if (shownFrame(player.frame()) != static_cast<int>(std::floor(target * kFps + 1e-6))) ++wrong;
        }
        const Figures f = figures(delays);
        const double most = *std::max_element(delays.begin(), delays.end());
        std::printf("%-5s g=%-6d %7.1f ms %6.1f ms %6.1f ms %7d\n", spec.codec.c_str(), spec.keyframeEvery, f.median,
                    f.p90, most, wrong);
    }
}

void playCost(const std::filesystem::path& folder) {
    std::printf("\nCost of a second of play: every frame advanced, its picture and sound taken, "
                "as fast as the machine goes\n");
    std::printf("%-20s %14s %14s %12s %12s\n", "video", "CPU ms/s play", "wall ms/s play", "max RSS", "frames");
    std::vector<std::int16_t> sound;
    for (const VideoSpec& spec : {VideoSpec{"h264", 250, 30, true}, VideoSpec{"mpeg2", 15, 30, true}}) {
        const std::filesystem::path file = makeVideo(folder, spec);
        FfmpegPlayer player;
        player.setURL(file.string());
        const double cpu = cpuMs(), wall = wallMs();
        std::int64_t frames = 0;
        std::vector<std::uint32_t> copy;  // the core copies each picture to compose it
        while (!player.isFinished() && frames < 100000) {
            player.advance(frameNs(frames + 1) - frameNs(frames));
            ++frames;
            player.takeAudio(sound);
            const auto picture = player.frame();
            if (!picture.empty())
                copy.assign(picture.pixels, picture.pixels + static_cast<std::size_t>(picture.width) * picture.height);
        }
        const double played = player.currentPosition();
        std::printf("%-5s g=%-3d with sound %11.1f %14.1f %9ld kB %12lld\n", spec.codec.c_str(), spec.keyframeEvery,
                    (cpuMs() - cpu) / played, (wallMs() - wall) / played, maxRssKb(), static_cast<long long>(frames));
    }
}

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "tarvo-bench-media";
    std::filesystem::create_directories(folder);
    const int seeks = argc > 2 ? std::atoi(argv[2]) : 60;
    bench::seekDelays(folder, seeks);
    bench::playCost(folder);
    return 0;
}
