// Measures what the screens feel of the real backend: how long mpv takes from a seek to the
// first frame at the target (640x480 H.264, a keyframe every 15 and every 250 frames), and
// what an idle poll loop with a 1 ms timer costs in processor time.
#include <mpv/client.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/qt/qt_platform.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time summed over all threads of the process, so the difference of two readings can exceed
// the wall time between them.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Equal -g and -keyint_min with scene-cut detection off put keyframes at exactly every
// keyframeEvery frames. The file name holds only that interval, so a second call with the same one
// overwrites the first video.
std::string makeVideo(const fs::path& folder, int keyframeEvery, int seconds) {
    const fs::path file = folder / ("bench_g" + std::to_string(keyframeEvery) + ".mp4");
    const std::string command =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x480:rate=25 -t " +
        std::to_string(seconds) + " -an -c:v libx264 -preset veryfast -pix_fmt yuv420p -g " +
        std::to_string(keyframeEvery) + " -keyint_min " + std::to_string(keyframeEvery) +
        " -sc_threshold 0 '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", command.c_str());
        std::exit(1);
    }
    return file.string();
}

// Waits for an event of the given kind; false after timeoutMs.
bool waitFor(mpv_handle* mpv, mpv_event_id wanted, double timeoutMs) {
    // Events of other kinds are taken off the queue and dropped, so successive waits must follow
    // the order in which mpv sends them. The 50 ms slices let the timeout be checked even when no
    // event comes.
    const auto start = Clock::now();
    while (msSince(start) < timeoutMs) {
        const mpv_event* event = mpv_wait_event(mpv, 0.05);
        if (event->event_id == wanted) return true;
    }
    return false;
}

// The first three are in milliseconds; worstError is in seconds of video.
struct SeekFigures {
    double median = 0, p90 = 0, worst = 0, worstError = 0;
};

// From the seek command to PLAYBACK_RESTART (the first frame at the target is decoded).
SeekFigures measureSeeks(const std::string& file, const std::string& vo, QWidget* host, int count) {
    mpv_handle* mpv = mpv_create();
    mpv_set_option_string(mpv, "vo", vo.c_str());
    mpv_set_option_string(mpv, "gpu-sw", "yes");
    mpv_set_option_string(mpv, "ao", "null");
    // At the end of the file mpv then pauses on it instead of unloading it, so a later seek still
    // has a file to work on.
    mpv_set_option_string(mpv, "keep-open", "yes");
    mpv_set_option_string(mpv, "hr-seek", "yes");
    if (host) mpv_set_option_string(mpv, "wid", std::to_string(host->winId()).c_str());
    mpv_initialize(mpv);
    const char* load[] = {"loadfile", file.c_str(), nullptr};
    mpv_command(mpv, load);
    if (!waitFor(mpv, MPV_EVENT_FILE_LOADED, 10000) || !waitFor(mpv, MPV_EVENT_PLAYBACK_RESTART, 10000)) {
        std::fprintf(stderr, "mpv did not open %s\n", file.c_str());
        std::exit(1);
    }
    // The fixed seed gives every file and output the same sequence of targets, which keeps their
    // figures comparable.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(0.5, 28.5);
    std::vector<double> times;
    SeekFigures figures;
    for (int i = 0; i < count; ++i) {
        // Frames are 0.04 s apart: 12.345 s is frame 308.6, rounded to 309 at 12.36 s, and the
        // target becomes 12.38 s, halfway to frame 310.
        const double target = std::round(position(random) * 25) / 25 + 0.02;  // between frames
        const std::string text = std::to_string(target);
        const char* seek[] = {"seek", text.c_str(), "absolute+exact", nullptr};
        const auto start = Clock::now();
        mpv_command(mpv, seek);
        // A restart counts only after this seek's own start event, so one still queued from before
        // cannot end the timing early.
        bool sawSeek = false;
        for (;;) {
            const mpv_event* event = mpv_wait_event(mpv, 5);
            if (event->event_id == MPV_EVENT_SEEK) sawSeek = true;
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART && sawSeek) break;
            // A seek that gets no restart is given up here and its elapsed time is still recorded,
            // so it shows up in the worst figure.
            if (msSince(start) > 10000) break;
        }
        times.push_back(msSince(start));
        double at = 0;
        mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &at);
        figures.worstError = std::max(figures.worstError, std::abs(at - target));
    }
    mpv_terminate_destroy(mpv);
    std::sort(times.begin(), times.end());
    // With 40 sorted times this is index 20, the upper of the two middle values, and p90 is index
    // 36. A count of zero would index an empty vector.
    figures.median = times[times.size() / 2];
    figures.p90 = times[times.size() * 9 / 10];
    figures.worst = times.back();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin while QApplication is constructed, so this has to come first.
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // QApplication adopts the user's locale on Unix, so this follows it: mpv requires the C
    // numeric locale, and the seek targets need a dot as decimal separator.
    std::setlocale(LC_NUMERIC, "C");
    const fs::path folder = fs::temp_directory_path() / ("tarvo_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);

    std::printf("Seek to the first frame at the target (30 s 640x480 H.264 at 25 fps, 40 seeks):\n");
    std::vector<std::pair<std::string, QWidget*>> outputs = {{"null", nullptr}};
    QWidget host;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // Gives the widget an X window of its own, whose id mpv draws into.
        host.setAttribute(Qt::WA_NativeWindow);
        host.resize(377, 377);
        host.show();
        outputs.emplace_back("gpu", &host);
    }
    // At 25 fps these are keyframes 0.6 s and 10 s apart, so an exact seek decodes up to about 15
    // or 250 frames.
    for (int keyframeEvery : {15, 250}) {
        const std::string file = makeVideo(folder, keyframeEvery, 30);
        for (const auto& [vo, widget] : outputs) {
            const SeekFigures f = measureSeeks(file, vo, widget, 40);
            std::printf("  keyframe every %3d frames, vo=%-4s: median %6.1f ms, 90%% %6.1f ms, "
                        "worst %6.1f ms (position off by at most %.3f s)\n",
                        keyframeEvery, vo.c_str(), f.median, f.p90, f.worst, f.worstError);
        }
    }

    // The poll loop of a key-reading screen with the 1 ms playback timer, idle otherwise.
    tarvo::qt::QtPlatform platform(app);
    auto window = platform.createWindow("frmBench");
    window->setInnerSize(4065, 3975);
    window->show();
    long ticks = 0;
    tarvo::platform::Timer* timer = window->addTimer("mediaTimer", 1, true);
    timer->onTimer([&] { ++ticks; });
    long passes = 0;
    const double cpuStart = processSeconds();
    const auto start = Clock::now();
    while (msSince(start) < 5000) {
        platform.processEvents();
        ++passes;
    }
    // Divides by the time really elapsed, since the last pass can run past 5000 ms. For example,
    // 0.15 s of CPU over 5.0 s prints 3.0%.
    const double wall = msSince(start) / 1000;
    const double cpu = processSeconds() - cpuStart;
    std::printf("Idle poll loop with a 1 ms timer over %.1f s: %.1f%% of one core, %.0f ticks/s, "
                "%.0f passes/s\n",
                wall, 100 * cpu / wall, ticks / wall, passes / wall);
    window.reset();
    fs::remove_all(folder);
    return 0;
}
