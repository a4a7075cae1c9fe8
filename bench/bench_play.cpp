// Side by side under one X display: the real game screen playing a scene against the mpv
// program with Tarvo's own options in a window of the same size, on the same generated file,
// interleaved, for each video output; then Tarvo's own seek delay (bench_play_seek.cpp), and
// the frames shown past a window's or a segment's end before its jump (stray_frames.cpp).
// Prints CPU, peak memory and UI-thread wake-ups with the ratio to mpv.
//
//   bench_play [--rounds N] [--seeks N] [--no-seeks] [--jumps N] [--jumps-only] [--no-strays]
//              [--strays-only]
//   (--jumps-only: scenes with jumps, all quick and with a spare primed, against mpv, and the
//   jumps with priming on and off; nothing else)
#include <algorithm>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>

#include "app/process_memory.h"
#include "platform/qt/qt_stage.h"
#include "runtime/runner.h"
#include "end_screen.h"
#include "app/screens.h"
#include "bench_play.h"
#include "stray_frames.h"
#include "process_usage.h"
#include "platform/qt/mpv_setup.h"
#include "platform/qt/qt_platform.h"
#include "game/scene_player.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWarmUpMs = 2000, kWindowMs = 6000;
using bench::Usage;
using bench::start;
using bench::finish;
bench::Usage measure(pid_t pid) { return bench::measure(pid, kWarmUpMs, kWindowMs); }

tarvo::qt::MpvOptions outputOptions(const std::string& output) {
    tarvo::qt::MpvOptions options{output};
    if (output == "gpu") options.extra = {{"gpu-sw", "yes"}};  // software OpenGL where no GPU driver is
    return options;
}

int playScene(QApplication& app, const fs::path& folder, const std::string& output, const std::string& script,
              bool priming) {
    tarvo::qt::QtPlatform platform(app);
    platform.mediaOptions = outputOptions(output);
    platform.mediaOptions.primeSlowSeeks = priming;
    // The stage at the layout's own size, so that the picture is the 377x377 area that mpv is
    // given beside it, whatever first size the screen would give the stage.
    tarvo::qt::StagePlacement placement;
    placement.normal = QRect(QPoint(0, 0), tarvo::qt::Stage::frameSize());
    platform.stage().setFirstPlacement(placement);
    bench::playOneScene(platform, folder, script);
    return 0;
}

// The least the game screen's loop costs in this toolkit: a window with a label, woken as the
// screen is while a scene plays (once a frame, as mpv's news of the position wakes it, and by
// the 50 ms wake-up), with an empty handler, in the loop that the screens run (events
// processed, waiting for the next).
int bareLoop(QApplication& app) {
    QWidget window;
    window.resize(450, 353);
    QLabel label(&window);
    label.setText(QStringLiteral("0.000"));
    window.show();
    QTimer frame, wakeUp;
    frame.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frame, &QTimer::timeout, &frame, [] {});
    frame.start(33);
    wakeUp.start(50);
    for (;;) app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

std::vector<std::string> mpvCommand(const std::string& file, const std::string& output, const std::string& size,
                                    const tarvo::qt::OptionList& more = {}) {
    std::vector<std::string> command{"mpv", "--no-terminal", "--geometry=" + size + "+0+0", "--no-border"};
    tarvo::qt::MpvOptions options = outputOptions(output);
    options.extra.insert(options.extra.end(), more.begin(), more.end());
    for (const auto& [name, value] : tarvo::qt::playerOptions(options)) command.push_back("--" + name + "=" + value);
    command.push_back(file);
    return command;
}

bool haveMpv() { return std::system("command -v mpv >/dev/null 2>&1") == 0; }

void line(const char* who, const std::string& output, const Usage& u) {
    std::printf("  %-6s vo=%-4s  CPU %5.1f%% of a core (main thread %4.1f)   peak %6.1f MB (anonymous %5.1f, "
                "files %5.1f)   main-thread wake-ups %6.0f/s\n",
                who, output.c_str(), u.cpu, u.uiCpu, u.peakMB, u.anonMB, u.fileMB, u.wakeUps);
    std::fflush(stdout);
}

double median(std::vector<double> v) { return bench::figures(std::move(v)).median; }

// A scene played by Tarvo (x11) and by the mpv program on the same file, interleaved: CPU and
// peak memory, the medians against mpv.
void sceneAgainstMpv(const std::string& self, const fs::path& folder, int rounds, const fs::path& video,
                     const std::string& script, const char* what, const char* target, bool unprimed = false) {
    std::vector<Usage> tarvo, mpv, plain;
    for (int round = 0; round < rounds; ++round) {
        pid_t pid = start({self, "--game", folder.string(), "x11", script});
        tarvo.push_back(measure(pid));
        finish(pid);
        line("tarvo", "x11", tarvo.back());
        if (unprimed) {  // the same game with priming turned off: what priming costs it
            pid = start({self, "--game", folder.string(), "x11", script, "--no-priming"});
            plain.push_back(measure(pid));
            finish(pid);
            line("off", "x11", plain.back());
        }
        pid = start(mpvCommand(video.string(), "x11", "377x377"));
        mpv.push_back(measure(pid));
        finish(pid);
        line("mpv", "x11", mpv.back());
    }
    auto pick = [](const std::vector<Usage>& runs, double Usage::*field) {
        std::vector<double> values;
        for (const Usage& u : runs) values.push_back(u.*field);
        return median(values);
    };
    const double cpu = pick(tarvo, &Usage::cpu), mcpu = pick(mpv, &Usage::cpu);
    const double mem = pick(tarvo, &Usage::peakMB), mmem = pick(mpv, &Usage::peakMB);
    std::printf("  %s, medians: CPU %5.1f%% vs %5.1f%% = %.2fx   peak %6.1f vs %6.1f MB = %+.1f MB (target: %s)\n",
                what, cpu, mcpu, cpu / mcpu, mem, mmem, mem - mmem, target);
    if (unprimed)
        std::printf("    the same with priming off: CPU %5.1f%%   peak %6.1f MB (priming on: %+.1f MB, %+.1f%% of a core)\n",
                    pick(plain, &Usage::cpu), pick(plain, &Usage::peakMB), mem - pick(plain, &Usage::peakMB),
                    cpu - pick(plain, &Usage::cpu));
    std::fflush(stdout);
}

// A scene whose misses jump to targets far from their keyframes (a keyframe every 250 frames):
// the spare is primed for each, and taken at each jump, within the 6 s measured.
void primedScene(const std::string& self, const fs::path& folder, int rounds) {
    const fs::path video = bench::makeVideo(folder, {"h264", 250, 40});
    std::ofstream(folder / "primed.txt", std::ios::binary)
        << "videofile " << video.filename().string() << "\r\nstarttime 0\r\nendtime 39\r\n"
        << "event 4 5 - GO\r\nif_miss\r\njump 20.3\r\nend_entry\r\nend_event\r\n"
        << "event 22 23 - GO\r\nif_miss\r\njump 11.7\r\nend_entry\r\nend_event\r\n"
        << "event 13 14 - GO\r\nif_miss\r\njump 30.5\r\nend_entry\r\nend_event\r\n";
    sceneAgainstMpv(self, folder, rounds, video, "primed.txt",
                    "with a spare primed (H.264 g250, three jumps to slow targets)", "mpv + 65 MB", true);
}

// The same jumps on a video with a keyframe every 15 frames: every target seeks quickly and no
// spare is made.
void quickScene(const std::string& self, const fs::path& folder, int rounds) {
    const fs::path video = bench::makeVideo(folder, {"h264", 15, 40});
    std::ofstream(folder / "quick.txt", std::ios::binary)
        << "videofile " << video.filename().string() << "\r\nstarttime 0\r\nendtime 39\r\n"
        << "event 4 5 - GO\r\nif_miss\r\njump 20.3\r\nend_entry\r\nend_event\r\n"
        << "event 22 23 - GO\r\nif_miss\r\njump 11.7\r\nend_entry\r\nend_event\r\n"
        << "event 13 14 - GO\r\nif_miss\r\njump 30.5\r\nend_entry\r\nend_event\r\n";
    sceneAgainstMpv(self, folder, rounds, video, "quick.txt", "no spare (H.264 g15, the same jumps, all quick)",
                    "mpv + 21 MB", true);
}

void sideBySide(const std::string& self, const fs::path& folder, int rounds) {
    const fs::path video = bench::makeVideo(folder, {"h264", 15, 40});
    std::ofstream(folder / "play.txt", std::ios::binary)
        << "videofile " << video.filename().string() << "\r\nstarttime 0\r\nendtime 39\r\n"
        << "event 4 6 - GO\r\nif_entry 1\r\nscoremod 10\r\nend_entry\r\nend_event\r\n"
        << "event 9 11 - GO\r\nif_entry 1\r\nscoremod 10\r\nend_entry\r\nend_event\r\n";
    const bool mpv = haveMpv();
    std::printf("Playing a scene: 640x480 29.97 fps H.264, 377x377 video area, %d s measured after %d s, "
                "%d rounds interleaved%s\n", kWindowMs / 1000, kWarmUpMs / 1000, rounds,
                mpv ? "" : " (mpv is not installed: Tarvo alone)");
    std::map<std::string, std::vector<Usage>> runs;
    for (int round = 0; round < rounds; ++round)
        for (const std::string output : {"x11", "gpu"}) {
            pid_t pid = start({self, "--game", folder.string(), output});
            runs["tarvo " + output].push_back(measure(pid));
            finish(pid);
            line("tarvo", output, runs["tarvo " + output].back());
            if (output == "x11") {
                pid = start({self, "--bare-loop"});
                runs["bare"].push_back(measure(pid));
                finish(pid);
                line("Qt", "-", runs["bare"].back());
            }
            if (!mpv) continue;
            pid = start(mpvCommand(video.string(), output, "377x377"));
            runs["mpv " + output].push_back(measure(pid));
            finish(pid);
            line("mpv", output, runs["mpv " + output].back());
        }
    double x11Cpu = 0, x11MpvCpu = 0;
    std::printf("Medians, Tarvo against mpv (target: CPU <= 1.1x, peak <= mpv + 21 MB, wake-ups <= 100/s):\n");
    for (const std::string output : {"x11", "gpu"}) {
        auto pick = [&](const std::string& key, auto field) {
            std::vector<double> values;
            for (const Usage& u : runs[key]) values.push_back(u.*field);
            return median(values);
        };
        const double cpu = pick("tarvo " + output, &Usage::cpu), mem = pick("tarvo " + output, &Usage::peakMB);
        const double wake = pick("tarvo " + output, &Usage::wakeUps), ui = pick("tarvo " + output, &Usage::uiCpu);
        const double anon = pick("tarvo " + output, &Usage::anonMB), files = pick("tarvo " + output, &Usage::fileMB);
        const double qtPages = pick("tarvo " + output, &Usage::qtMB);
        if (!mpv) {
            std::printf("  vo=%-4s CPU %5.1f%%  peak %6.1f MB  wake-ups %5.0f/s\n", output.c_str(), cpu, mem, wake);
            continue;
        }
        const double mcpu = pick("mpv " + output, &Usage::cpu), mmem = pick("mpv " + output, &Usage::peakMB);
        if (output == "x11") std::tie(x11Cpu, x11MpvCpu) = std::pair(cpu, mcpu);
        std::printf("  vo=%-4s CPU %5.1f%% vs %5.1f%% = %.2fx (main thread %.1f%% vs %.1f%%, the other threads "
                    "%.1f%% vs %.1f%%)   peak %6.1f vs %6.1f MB = %+.1f MB "
                    "(anonymous %+.1f, files %+.1f; Qt's libraries %.1f)   wake-ups %5.0f/s vs %5.0f/s\n",
                    output.c_str(), cpu, mcpu, cpu / mcpu, ui, pick("mpv " + output, &Usage::uiCpu), cpu - ui,
                    mcpu - pick("mpv " + output, &Usage::uiCpu), mem, mmem, mem - mmem,
                    anon - pick("mpv " + output, &Usage::anonMB), files - pick("mpv " + output, &Usage::fileMB),
                    qtPages, wake, pick("mpv " + output, &Usage::wakeUps));
    }
    std::vector<double> bare;
    for (const Usage& u : runs["bare"]) bare.push_back(u.cpu);
    const double floor = median(bare);
    std::printf("The floor of the screens' loop in Qt (a bare window woken once a frame and every 50 ms, an empty "
                "handler): CPU %.1f%%\n", floor);
    if (!mpv) return;
    std::printf("  vo=x11: Tarvo takes %+.1f%% of a core beyond mpv; mpv plus that floor alone would be %.2fx mpv\n",
                x11Cpu - x11MpvCpu, (x11MpvCpu + floor) / x11MpvCpu);
    std::printf("A scene with jumps, against mpv playing the same file:\n");
    quickScene(self, folder, rounds);
    primedScene(self, folder, rounds);
    // The outputs at full screen, the picture scaled up as a scaling stage would show it.
    std::printf("Choosing the output: mpv with Tarvo's options, 1x (377x377) and scaled to 1920x1080:\n");
    std::map<std::string, std::string> shots;
    for (const std::string size : {"377x377", "1920x1080"})
        for (const std::string output : {"x11", "gpu"}) {
            const tarvo::qt::OptionList scaled = {{"video-unscaled", "no"}};
            pid_t pid = start(mpvCommand(video.string(), output, size, size == "377x377" ? tarvo::qt::OptionList{} : scaled));
            const Usage u = measure(pid);
            finish(pid);
            // The same frame in both outputs, paused, for the picture.
            const std::string shot = (folder / (output + "_" + size + ".png")).string();
            tarvo::qt::OptionList still = {{"start", "12.3"}, {"pause", "yes"}};
            if (size != "377x377") still.emplace_back("video-unscaled", "no");
            pid = start(mpvCommand(video.string(), output, size, still));
            std::this_thread::sleep_for(std::chrono::seconds(3));
            if (std::system(("import -window root -crop " + size + "+0+0 '" + shot + "' 2>/dev/null").c_str()) != 0)
                std::fprintf(stderr, "bench_play: no screenshot %s\n", shot.c_str());
            finish(pid);
            shots[output + size] = shot;
            std::printf("  %-9s vo=%-4s  CPU %5.1f%% of a core   peak %6.1f MB\n", size.c_str(), output.c_str(), u.cpu,
                        u.peakMB);
            std::fflush(stdout);
        }
    for (const std::string size : {"377x377", "1920x1080"}) {
        const std::string compare = "compare -metric MAE '" + shots["x11" + size] + "' '" + shots["gpu" + size] +
                                    "' null: 2>&1";
        FILE* out = popen(compare.c_str(), "r");
        char text[128] = {};
        if (out) {
            if (!std::fgets(text, sizeof text, out)) text[0] = '\0';
            pclose(out);
        }
        std::printf("  picture x11 against gpu at %s, mean absolute difference: %s\n", size.c_str(),
                    std::strtok(text, "\n") ? text : "?");
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Every process measured as Tarvo, and this one with its players (the seek and spare
    // figures), keeps its memory as the program does, which does this first in its main: with
    // glibc's arena per thread the game screen here peaked a megabyte and more above the program
    // playing the same scene. The mpv program, started by exec, keeps its own allocator's ways.
    tarvo::capMallocArenas();
    if (argc == 2 && std::string(argv[1]) == "--bare-loop") {
        QApplication app(argc, argv);
        return bareLoop(app);
    }
    if (argc >= 4 && argc <= 6 && std::string(argv[1]) == "--game") {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return playScene(app, argv[2], argv[3], argc >= 5 ? argv[4] : "play.txt",
                         argc < 6 || std::string(argv[5]) != "--no-priming");
    }
    int rounds = 3, seeks = 30, jumps = 30;
    bool withSeeks = true, jumpsOnly = false, withStrays = true, straysOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
        else if (arg == "--seeks" && i + 1 < argc) seeks = std::atoi(argv[++i]);
        else if (arg == "--no-seeks") withSeeks = false;
        else if (arg == "--no-strays") withStrays = false;
        else if (arg == "--jumps" && i + 1 < argc) jumps = std::atoi(argv[++i]);
        else if (arg == "--jumps-only") jumpsOnly = true;
        else if (arg == "--strays-only") straysOnly = true;  // the game screen's jumps alone
    }
    if (straysOnly) withSeeks = jumpsOnly = false, withStrays = true;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_play needs an X display (Xvfb :N & DISPLAY=:N)\n");
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / ("bench_play_" + std::to_string(getpid()));
    fs::create_directories(folder);
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 2;
    const std::string program(self, static_cast<std::size_t>(length));
    if (jumpsOnly) {  // the spare's figures alone
        std::printf("A scene with jumps, against mpv playing the same file:\n");
        quickScene(program, folder, rounds);
        primedScene(program, folder, rounds);
    }
    else if (!straysOnly) sideBySide(program, folder, rounds);
    int status = 0;
    if (withSeeks || jumpsOnly || withStrays) {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        if (withSeeks && !jumpsOnly) status = bench::runSeekBench(folder, seeks);
        if (status == 0 && (withSeeks || jumpsOnly)) status = bench::runPrimeBench(folder, jumps);
        if (withStrays && !jumpsOnly) {
            tarvo::qt::QtPlatform platform(app);
            const bench::StrayFrames seen = bench::playMissedWindows(platform, folder);
            std::printf("\nStray frames: the game screen misses %d windows, each jumping over footage only a hit "
                        "shows, %d of them after a \"play\" segment; %d frames read from the screen\n",
                        seen.windows, seen.segments, seen.framesSeen);
            for (const std::string& line : seen.details) std::printf("  %s\n", line.c_str());
            std::printf("  frames shown past a window's or segment's end before its jump: %d (target 0)\n", seen.strays);
            const bench::Figures still = bench::figures(seen.jumpStillMs);
            const double longest = seen.jumpStillMs.empty() ? 0 : *std::max_element(seen.jumpStillMs.begin(), seen.jumpStillMs.end());
            std::printf("  the picture standing still at a jump, beyond its frames' own time: %zu jumps, "
                        "median %.1f ms, p90 %.1f ms, max %.1f ms (target: within one frame, 33.4 ms); "
                        "the longest while playing on: %.1f ms\n",
                        seen.jumpStillMs.size(), still.median, still.p90, longest, seen.playingStillMs);
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    return status;
}
