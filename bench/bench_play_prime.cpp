// Jumps through Tarvo's adapter with a spare decoder primed on the target (the screen's hint
// given a second before, as the walk gives it when it chooses an event) and without: from
// setCurrentPosition, which the game screen calls at the end of the window in which the key was
// pressed, to the target frame on screen, read from the frame marker; every frame seen on the
// way and for 200 ms after it is checked. The sound: a tone played through mpv's null audio
// output, which takes samples at the pace of a sound card; silence is the longest stretch in
// which no handle's audio position moved on, from 200 ms before the seek to 200 ms after the
// target showed. Then what the spare costs: memory and threads of this process with it and
// without, and the processor time of one priming while the shown handle plays.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <mpv/client.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_play.h"
#include "platform/media_seek.h"
#include "platform/qt/mpv_player.h"
#include "platform/qt/mpv_spare.h"
#include "platform/qt/qt_platform.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A field of /proc/self/status ("VmRSS", "Threads"), as its number.
long selfStatus(const std::string& name) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
    return 0;
}

struct Shown {
    bool priming = false;
    bool fromHold = false;  // each jump made as the game screen makes it at a window's end
    std::unique_ptr<QWidget> window;
    std::unique_ptr<tarvo::qt::MpvPlayer> player;
    std::unique_ptr<QTimer> tick;  // the game screen's 1 ms timer
    std::vector<double> delays, silences, quiet;  // quiet: the longest silence while simply playing
    int wrong = 0, wrongAfter = 0, missed = 0, primed = 0, slow = 0;  // slow: targets that seek slowly
};

// Whether any of the handles, the one shown and the spare as they were before the jump, moves its
// audio position on; the longest stretch without.
class Hearing {
public:
    // heardNow: a silence is counted from now, as if sound had just been heard.
    explicit Hearing(std::vector<mpv_handle*> handles, bool heardNow = false) :
        handles_(std::move(handles)), last_(handles_.size(), -1), heard_(heardNow), at_(Clock::now()) {}
    void sample() {
        bool advanced = false;
        for (std::size_t i = 0; i < handles_.size(); ++i) {
            double pts = -1;
            if (!handles_[i] || mpv_get_property(handles_[i], "audio-pts", MPV_FORMAT_DOUBLE, &pts) < 0) pts = -1;
            // A move forward of less than a quarter second is sound heard; a jump is a seek.
            if (pts >= 0 && last_[i] >= 0 && pts > last_[i] && pts - last_[i] < 0.25) advanced = true;
            last_[i] = pts;
        }
        const auto now = Clock::now();
        if (advanced) {
            if (heard_) longestMs_ = std::max(longestMs_, std::chrono::duration<double, std::milli>(now - at_).count());
            heard_ = true;
            at_ = now;
        }
    }
    // Also a silence that has not ended yet.
    double longestMs() const {
        return heard_ ? std::max(longestMs_, msSince(at_)) : 1e9;
    }

private:
    std::vector<mpv_handle*> handles_;
    std::vector<double> last_;
    bool heard_ = false;
    Clock::time_point at_;
    double longestMs_ = 0;
};

void runFor(tarvo::qt::QtPlatform& platform, double ms) {
    const auto start = Clock::now();
    while (msSince(start) < ms) platform.processEvents();
}

bool waitFor(tarvo::qt::QtPlatform& platform, double ms, const std::function<bool()>& done) {
    const auto start = Clock::now();
    while (msSince(start) < ms) {
        if (done()) return true;
        platform.processEvents();
    }
    return done();
}

Shown open(tarvo::qt::QtPlatform& platform, const std::filesystem::path& file, bool priming, int place,
           bool fromHold = false) {
    Shown s;
    s.priming = priming;
    s.fromHold = fromHold;
    s.window = std::make_unique<QWidget>();
    s.window->setGeometry(place * 460, 0, 450, 430);
    tarvo::qt::MpvOptions options;
    options.primeSlowSeeks = priming;
    options.extra = {{"ao", "null"}};  // sound at a sound card's pace, also where none is
    s.player = std::make_unique<tarvo::qt::MpvPlayer>(s.window.get(), QRect(24, 24, 377, 377), options);
    s.tick = std::make_unique<QTimer>();
    s.tick->setTimerType(Qt::PreciseTimer);
    s.tick->start(1);
    s.window->show();
    s.player->setURL(file.string());
    waitFor(platform, 10000, [&] { return s.player->currentPosition() >= 0.5; });
    return s;
}

// One jump: the hint, a second of play, the seek; the frames until the target and after it.
void jump(tarvo::qt::QtPlatform& platform, Shown& s, int target, int keyframeEvery) {
    if (target % keyframeEvery > tarvo::platform::kSlowSeekFrames) ++s.slow;  // only those are primed
    const double position = (target - 0.3) / kFps;  // an exact seek shows the first frame at or after it
    s.player->setPaused(false);
    s.player->hintSeekTargets({position});
    runFor(platform, 600);
    const auto* spare = s.player->spare();
    Hearing quiet({s.player->handle(), spare ? spare->handle() : nullptr});
    const auto listening = Clock::now();
    while (msSince(listening) < 400) {
        platform.processEvents();
        quiet.sample();
    }
    s.quiet.push_back(quiet.longestMs());
    if (spare && spare->isReady()) ++s.primed;
    Hearing hearing({s.player->handle(), spare ? spare->handle() : nullptr});
    while (msSince(listening) < 600) {
        platform.processEvents();
        hearing.sample();
    }
    if (s.fromHold) {
        // The game screen holds playback at the end of a window whose outcome jumps, and jumps
        // once it reads the end passed. mpv stops decoding sound at the point, and its audio
        // position goes unknown while the last of it plays out: the silence is counted from the
        // point passed, when that sound has been played.
        const double holdAt = s.player->currentPosition() + 0.3;
        s.player->setHoldPoint(holdAt);
        const auto waiting = Clock::now();
        while (s.player->currentPosition() <= holdAt && msSince(waiting) < 3000) platform.processEvents();
        hearing = Hearing({s.player->handle(), spare ? spare->handle() : nullptr}, true);
    }
    QWidget& area = s.player->videoWidget();
    const int before = shownFrame(area);
    const auto start = Clock::now();
    s.player->setCurrentPosition(position);
    s.player->setHoldPoint(std::nullopt);
    const SeekSeen seen = watchSeek(area, before, target, start, [&] {
        platform.processEvents();
        hearing.sample();
    });
    s.wrong += seen.wrong;
    if (!seen.delayMs) {
        ++s.missed;
        return;
    }
    s.delays.push_back(*seen.delayMs);
    // Playback goes on from the target: nothing earlier (stale) and no gap forward.
    const auto after = Clock::now();
    int last = target;
    while (msSince(after) < 200) {
        platform.processEvents();
        hearing.sample();
        const int frame = shownFrame(area);
        if (frame < 0 || frame == last) continue;
        if (frame < last || frame > last + 3) ++s.wrongAfter;
        last = frame;
    }
    s.silences.push_back(hearing.longestMs());
}

void costs(tarvo::qt::QtPlatform& platform, const std::filesystem::path& file, int primings) {
    Shown s = open(platform, file, true, 0);
    runFor(platform, 1500);
    const long rss0 = selfStatus("VmRSS"), threads0 = selfStatus("Threads");
    const double cpu0 = cpuMs();
    const auto quiet = Clock::now();
    runFor(platform, 2000);
    const double playingRate = (cpuMs() - cpu0) / msSince(quiet);  // ms of CPU a ms, one handle playing
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(200, static_cast<int>(28 * kFps));
    std::vector<double> cpu, wall;
    long rss1 = 0, threads1 = 0;
    for (int i = 0; i < primings; ++i) {
        const double position = (pick(random) - 0.3) / kFps;
        const double c = cpuMs();
        const auto t = Clock::now();
        s.player->hintSeekTargets({position});
        if (!waitFor(platform, 3000, [&] { return s.player->spare() && s.player->spare()->isReady(); })) continue;
        const double ms = msSince(t);
        wall.push_back(ms);
        cpu.push_back(cpuMs() - c - playingRate * ms);
        rss1 = std::max(rss1, selfStatus("VmRSS"));
        threads1 = selfStatus("Threads");
        runFor(platform, 300);
    }
    // Primed and waiting, the spare's handle is paused: what it costs while the shown one plays.
    const double cpu1 = cpuMs();
    const auto waiting = Clock::now();
    runFor(platform, 2000);
    const double waitingRate = (cpuMs() - cpu1) / msSince(waiting);
    const double beforeRelease = static_cast<double>(selfStatus("VmRSS"));
    const auto released = Clock::now();
    s.player->hintSeekTargets({});  // nothing slow ahead: the spare's handle goes
    const double releaseMs = msSince(released);
    runFor(platform, 500);
    const Figures c = figures(cpu), w = figures(wall);
    std::printf("The spare's cost (H.264 g250, while the shown handle plays):\n"
                "  memory +%.1f MB resident (%.1f MB with one handle, %.1f with the spare), threads +%ld (%ld -> %ld)\n"
                "  a priming: CPU median %.0f ms, p90 %.0f ms beyond playing; wall median %.0f ms, p90 %.0f ms (%zu of %d)\n"
                "  primed and waiting: CPU %.1f%% of a core with it, %.1f%% with one handle playing\n"
                "  letting it go: %.1f ms on the user-interface thread; resident %.1f MB after (%.1f before)\n",
                static_cast<double>(rss1 - rss0) / 1024, static_cast<double>(rss0) / 1024,
                static_cast<double>(rss1) / 1024, threads1 - threads0, threads0, threads1, c.median, c.p90, w.median,
                w.p90, wall.size(), primings, 100 * waitingRate, 100 * playingRate, releaseMs, static_cast<double>(selfStatus("VmRSS")) / 1024,
                beforeRelease / 1024);
    std::fflush(stdout);
}

}  // namespace

int runPrimeBench(const std::filesystem::path& folder, int jumps) {
    tarvo::qt::QtPlatform platform(*qApp);
    std::printf("\nJumps with a spare primed on the target and without (%d each, 640x480 29.97 fps H.264 with a "
                "440 Hz tone, hint 1 s ahead; target: g250 median <= 10 ms, p90 <= 33 ms; g15 median <= 8.9 ms; "
                "no wrong frame; no silence over one frame, 33.4 ms):\n", jumps);
    std::printf("%-10s %-13s %9s %9s %7s %7s %7s %7s %17s %13s\n", "video", "priming", "median", "p90", "wrong",
                "after", "missed", "primed", "silence med/max", "playing max");
    std::printf("(delay: from setCurrentPosition to the target frame on screen; wrong: frames between the seek and the "
                "target neither from before it nor the target, a black one included; after: frames in the 200 ms "
                "after the target that go back (stale) or skip; primed: jumps shown from a ready spare / jumps to a "
                "target more than 15 frames after its keyframe, the only ones primed; silence: the "
                "longest stretch at a jump with no audio position moving on; playing: the same over 400 ms of plain "
                "playback before each jump, the measure's own grain; at hold: the jump made as the game screen makes "
                "it at a window's end, playback held at a point 0.3 s on and the seek made once the position reads "
                "it passed, the silence counted from then, the sound up to the point having been played)\n");
    for (const int every : {15, 250}) {
        const std::filesystem::path file = makeVideo(folder, {"h264", every, 30, true});
        // Both players side by side, the jumps taking turns, so that a busy moment falls on both.
        std::vector<Shown> shown;
        for (const bool fromHold : {false, true})
            for (const bool priming : {false, true})
                shown.push_back(open(platform, file, priming, (fromHold ? 2 : 0) + (priming ? 1 : 0), fromHold));
        std::mt19937 random(static_cast<unsigned>(every));
        std::uniform_int_distribution<int> pick(15, static_cast<int>(30 * kFps) - 60);
        for (int i = 0; i < jumps; ++i) {
            const int target = pick(random);
            for (Shown& s : shown) {
                jump(platform, s, target, every);
                s.player->setPaused(true);
            }
        }
        for (const Shown& s : shown) {
            const Figures f = figures(s.delays), silence = figures(s.silences);
            const double longest = s.silences.empty() ? 0 : *std::max_element(s.silences.begin(), s.silences.end());
            const double playing = s.quiet.empty() ? 0 : *std::max_element(s.quiet.begin(), s.quiet.end());
            const std::string primed = std::to_string(s.primed) + "/" + std::to_string(s.slow);
            const std::string priming = std::string(s.priming ? "on" : "off") + (s.fromHold ? ", at hold" : "");
            std::printf("h264 g%-5d %-13s %6.1f ms %6.1f ms %7d %7d %7d %7s %7.1f/%6.1f ms %10.1f ms\n", every,
                        priming.c_str(), f.median, f.p90, s.wrong, s.wrongAfter, s.missed, primed.c_str(),
                        silence.median, longest, playing);
        }
        std::fflush(stdout);
    }
    costs(platform, makeVideo(folder, {"h264", 250, 30, true}), 10);
    return 0;
}

}  // namespace bench
