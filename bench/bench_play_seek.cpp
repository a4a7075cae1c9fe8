// Tarvo's own seek delay: from setCurrentPosition on the game screen's player (the adapter
// as the game screen uses it, with its 1 ms timer running) to the target frame on screen,
// read from the frame marker in the window.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "bench_play.h"
#include "platform/qt/mpv_player.h"
#include "platform/qt/mpv_setup.h"
#include "platform/qt/qt_platform.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Variant {
    const char* name;
    tarvo::qt::OptionList extra;
};

}  // namespace

int runSeekBench(const std::filesystem::path& folder, int seeks) {
    tarvo::qt::QtPlatform platform(*qApp);
    const VideoSpec videos[] = {{"h264", 15, 30}, {"h264", 250, 30}, {"mpeg2", 15, 30}, {"mpeg2", 250, 30}};
    // Tarvo's options first, then each with one option back at mpv's default or another value.
    const Variant variants[] = {
        {"Tarvo's options", {}},
        {"  but video-latency-hacks=no", {{"video-latency-hacks", "no"}}},
        {"  but video-timing-offset=0.05 (mpv's)", {{"video-timing-offset", "0.05"}}},
        {"  but sws-scaler=lanczos (mpv's)", {{"sws-scaler", "lanczos"}}},
        {"  but hr-seek-demuxer-offset=0", {{"hr-seek-demuxer-offset", "0"}}},
        {"  but hr-seek-demuxer-offset=0.5", {{"hr-seek-demuxer-offset", "0.5"}}},
        {"  but vd-lavc-threads=auto (mpv's)", {{"vd-lavc-threads", "0"}}},
        {"  but vd-lavc-threads=4", {{"vd-lavc-threads", "4"}}},
    };
    std::printf("\nSeek to the target frame on screen through Tarvo's adapter (%d exact seeks each, "
                "640x480 29.97 fps, 377x377 area):\n", seeks);
    std::printf("%-40s %-12s %9s %9s %7s %7s\n", "options", "video", "median", "p90", "wrong", "missed");
    std::printf("(wrong: frames shown after a seek that are neither from before it nor its target)\n");
    // Every variant has a player of its own, side by side on the screen; the seeks take turns,
    // so that a busy moment of the machine falls on all alike. Only the one seeking plays.
    for (const VideoSpec& spec : videos) {
        const std::filesystem::path file = makeVideo(folder, spec);
        struct Shown {
            std::unique_ptr<QWidget> window;
            std::unique_ptr<tarvo::qt::MpvPlayer> player;
            std::unique_ptr<QTimer> tick;  // the game screen's 1 ms timer
            std::vector<double> delays;
            int wrong = 0, missed = 0;
        };
        std::vector<Shown> shown;
        int place = 0;
        for (const Variant& variant : variants) {
            // The player in a window of its own, as the game screen places it, side by side
            // within 1920x1080.
            Shown s;
            s.window = std::make_unique<QWidget>();
            s.window->setGeometry(place % 4 * 460, place / 4 * 420, 450, 430);
            s.player = std::make_unique<tarvo::qt::MpvPlayer>(s.window.get(), QRect(24, 24, 377, 377),
                                                              tarvo::qt::MpvOptions{"", variant.extra});
            s.tick = std::make_unique<QTimer>();
            s.tick->setTimerType(Qt::PreciseTimer);
            s.tick->start(1);
            s.window->show();
            ++place;
            s.player->setURL(file.string());
            shown.push_back(std::move(s));
        }
        const auto opening = Clock::now();
        for (Shown& s : shown) {
            while (s.player->currentPosition() < 0.5 && msSince(opening) < 10000) platform.processEvents();
            s.player->setPaused(true);
        }
        std::mt19937 random(static_cast<unsigned>(spec.keyframeEvery));
        const int frames = static_cast<int>(spec.seconds * kFps);
        std::uniform_int_distribution<int> pick(15, frames - 60);
        for (int i = 0; i < seeks; ++i) {
            const int target = pick(random);
            for (Shown& s : shown) {
                s.player->setPaused(false);
                const auto playing = Clock::now();
                while (msSince(playing) < 150) platform.processEvents();
                const int before = shownFrame(s.player->videoWidget());
                const auto start = Clock::now();
                // An exact seek shows the first frame at or after the position.
                s.player->setCurrentPosition((target - 0.3) / kFps);
                const SeekSeen seen =
                    watchSeek(s.player->videoWidget(), before, target, start, [&] { platform.processEvents(); });
                if (seen.delayMs) s.delays.push_back(*seen.delayMs);
                else ++s.missed;
                s.wrong += seen.wrong;
                s.player->setPaused(true);
            }
        }
        const std::string video = spec.codec + " g" + std::to_string(spec.keyframeEvery);
        for (std::size_t v = 0; v < shown.size(); ++v) {
            const Figures f = figures(shown[v].delays);
            std::printf("%-40s %-12s %6.1f ms %6.1f ms %7d %7d\n", variants[v].name, video.c_str(), f.median, f.p90,
                        shown[v].wrong, shown[v].missed);
        }
        std::fflush(stdout);
        shown.clear();
    }
    return 0;
}

}  // namespace bench
