// Measures what tarvo-check's keyframe recipe buys: seeks through the player's own mpv adapter
// in a 640x480 H.264 video made with an encoder's defaults (a keyframe every 250 frames), in the
// same video after "tarvo-check --keyframes", and in one with a keyframe every 15 frames. A seek
// counts from setCurrentPosition until the position moves past the target (playback restarted
// there). Also prints the checker's own estimate for the slow seeks, to hold against the figures.
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/mpv_player.h"
#include "tools/check/checker.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Positions between frames, spread over the file, as a game's jumps would be.
const std::vector<double> kTargets = {1.3, 3.7, 5.5, 7.9, 9.1, 12.6, 15.2, 18.4};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

std::string makeVideo(const fs::path& file, int keyframeEvery) {
    run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -f lavfi -i sine -t 20 "
        "-c:v libx264 -pix_fmt yuv420p -g " + std::to_string(keyframeEvery) + " -keyint_min " +
        std::to_string(keyframeEvery) + " -sc_threshold 0 -c:a aac '" + file.string() + "'");
    return file.string();
}

struct Figures {
    double median = 0, p90 = 0, worst = 0;
    std::vector<double> perTarget;  // the median of each target's seeks
};

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Figures measure(const std::string& file, QWidget& host, const std::string& videoOutput, int rounds) {
    tarvo::qt::MpvPlayer player(&host, QRect(0, 0, 640, 480), tarvo::qt::MpvOptions{videoOutput});
    player.setVolume(0);
    player.setURL(file);
    const auto opening = Clock::now();
    while (player.status() == tarvo::platform::kStatusConnecting && msSince(opening) < 10000) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (player.hasFailed()) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), player.errorText().c_str());
        std::exit(1);
    }
    std::vector<double> times;
    std::vector<std::vector<double>> byTarget(kTargets.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < kTargets.size(); ++i) {
            const double target = kTargets[i];
            const auto start = Clock::now();
            player.setCurrentPosition(target);
            while (player.currentPosition() <= target + 0.001 && msSince(start) < 5000) {
                QApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            times.push_back(msSince(start));
            byTarget[i].push_back(times.back());
            // Let it play a little, as a game does between seeks.
            const auto played = Clock::now();
            while (msSince(played) < 150) QApplication::processEvents();
        }
    }
    std::sort(times.begin(), times.end());
    Figures figures{times[times.size() / 2], times[times.size() * 9 / 10], times.back(), {}};
    for (const auto& one : byTarget) figures.perTarget.push_back(medianOf(one));
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const std::string videoOutput = argc > 1 ? argv[1] : "";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;

    const fs::path folder = fs::temp_directory_path() / ("tarvo-bench-keyframes-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string sparse = makeVideo(folder / "g.mp4", 250);
    const std::string dense = makeVideo(folder / "dense.mp4", 15);
    fs::copy_file(sparse, folder / "sparse.mp4");

    // A game that seeks to every target: the checker's warnings, then its recipe.
    std::string script = "videofile g.mp4\nstarttime 0\nendtime 19.5\nevent 0.5 0.6 - A\nif_miss\n";
    for (const double target : kTargets) script += "jump " + tarvo::tools::formatSeconds(target) + "\n";
    script += "end_entry\nend_event\n";
    std::ofstream(folder / "s.txt") << script;
    std::ofstream(folder / "g.trv") << "scene s.txt\n";
    std::string failure;
    const auto before = tarvo::tools::checkGame(folder / "g.trv", &failure);
    if (!before) return std::fprintf(stderr, "%s\n", failure.c_str()), 1;
    std::printf("tarvo-check on the encoder's defaults: %d warnings\n", before->warnings);
    for (const auto& finding : before->findings) std::printf("  %s\n", finding.message.c_str());
    std::ofstream(folder / "recipe.sh") << tarvo::tools::keyframeRecipes(*before);
    run("sh '" + (folder / "recipe.sh").string() + "' > /dev/null 2>&1");
    fs::rename(folder / "g.keyframes.mp4", folder / "g.mp4");
    const auto after = tarvo::tools::checkGame(folder / "g.trv", &failure);
    std::printf("tarvo-check after its recipe: %d warnings\n", after ? after->warnings : -1);

    QWidget host;
    host.resize(640, 480);
    host.show();
    std::printf("seek to the first frame past the target, %zu targets x %d rounds, video output \"%s\":\n",
                kTargets.size(), rounds, videoOutput.empty() ? "default" : videoOutput.c_str());
    std::vector<Figures> all;
    for (const auto& [name, file] : std::vector<std::pair<const char*, std::string>>{
             {"keyframe every 250 frames", (folder / "sparse.mp4").string()},
             {"after the recipe", (folder / "g.mp4").string()},
             {"keyframe every 15 frames", dense}}) {
        all.push_back(measure(file, host, videoOutput, rounds));
        const Figures& f = all.back();
        std::printf("  %-26s median %6.1f ms  p90 %6.1f ms  worst %6.1f ms\n", name, f.median, f.p90, f.worst);
    }
    // What each frame decoded from the keyframe adds, against the dense file's seek.
    std::printf("per target (frames after the keyframe: sparse - dense = extra ms, ms a frame):\n");
    std::vector<double> perFrame;
    for (std::size_t i = 0; i < kTargets.size(); ++i) {
        const double keyframe = kTargets[i] < 10 ? 0 : 10;
        const double frames = std::max(1.0, (kTargets[i] - keyframe) * 25);
        const double extra = all[0].perTarget[i] - all[2].perTarget[i];
        perFrame.push_back(extra / frames);
        std::printf("  %5.1f s: %3.0f frames: %6.1f - %5.1f = %6.1f ms, %.2f ms a frame\n", kTargets[i], frames,
                    all[0].perTarget[i], all[2].perTarget[i], extra, perFrame.back());
    }
    std::printf("median %.2f ms a frame (the checker estimates %.2f)\n", medianOf(perFrame),
                tarvo::tools::kDecodeMsPerFrameAt640x480);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
