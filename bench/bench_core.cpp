// The libretro core in a front end of our own beside the desktop program, on the same game: the
// attract movie of a 640x480 29.97 fps H.264 video with AAC sound, played in real time (the
// front end calls retro_run 60 times a second, as RetroArch does). Prints CPU and memory per
// second of play of each, interleaved over rounds, and the core's against the program's.
//
//   bench_core [--rounds N]          (needs an X display for the desktop program)
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_play.h"
#include "core/core_front_end.h"
#include "process_usage.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWarmUpMs = 3000, kWindowMs = 8000;

// The child: the core, paced at its declared rate until it is ended.
int playCore(const fs::path& game) {
    tarvo::testing::CoreFrontEnd front;
    if (!front.load(game)) return 1;
    const auto period = std::chrono::duration<double>(1.0 / front.av.timing.fps);
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        front.run();
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(next);
    }
}

void line(const char* who, const bench::Usage& u) {
    std::printf("  %-8s CPU %5.1f%% of a core   peak %6.1f MB (anonymous %5.1f, files %5.1f)\n", who, u.cpu,
                u.peakMB, u.anonMB, u.fileMB);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--core") return playCore(argv[2]);
    int rounds = 3;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--rounds" && i + 1 < argc) rounds = std::atoi(argv[++i]);
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "bench_core needs an X display for the desktop program (Xvfb :N & DISPLAY=:N)\n");
        return 2;
    }
    const fs::path folder = fs::temp_directory_path() / ("bench_core_" + std::to_string(getpid()));
    fs::create_directories(folder / "home");
    const fs::path video = bench::makeVideo(folder, {"h264", 15, 40, true});
    std::ofstream(folder / "bench.trv", std::ios::binary)
        << "game_name Bench\r\nlives 3\r\nattract_file " << video.filename().string() << " 0.0 39.0\r\n"
        << "scene play.txt\r\n";
    std::ofstream(folder / "play.txt", std::ios::binary)
        << "videofile " << video.filename().string() << "\r\nstarttime 0\r\nendtime 39\r\n";
    // The desktop program keeps its settings in a home of the benchmark's own.
    setenv("HOME", (folder / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder / "home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder / "home/.local/share").c_str(), 1);

    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 2;
    const std::string game = (folder / "bench.trv").string();
    std::printf("The attract movie: 640x480 29.97 fps H.264 with AAC sound, %d s measured after %d s, %d rounds "
                "interleaved; the core at 60 frames a second in our front end, the program with mpv under X\n",
                kWindowMs / 1000, kWarmUpMs / 1000, rounds);
    std::map<std::string, std::vector<bench::Usage>> runs;
    for (int round = 0; round < rounds; ++round) {
        pid_t pid = bench::start({std::string(self, static_cast<std::size_t>(length)), "--core", game});
        runs["core"].push_back(bench::measure(pid, kWarmUpMs, kWindowMs));
        bench::finish(pid);
        line("core", runs["core"].back());
        pid = bench::start({TARVO_PROGRAM_PATH, "--windowed", game});
        runs["program"].push_back(bench::measure(pid, kWarmUpMs, kWindowMs));
        bench::finish(pid);
        line("program", runs["program"].back());
    }
    auto pick = [&](const std::string& who, double bench::Usage::*field) {
        std::vector<double> values;
        for (const bench::Usage& u : runs[who]) values.push_back(u.*field);
        return bench::figures(values).median;
    };
    const double cpu = pick("core", &bench::Usage::cpu), programCpu = pick("program", &bench::Usage::cpu);
    const double peak = pick("core", &bench::Usage::peakMB), programPeak = pick("program", &bench::Usage::peakMB);
    std::printf("Medians, core against the desktop program:\n"
                "  CPU %5.1f%% vs %5.1f%% of a core = %.2fx   peak %6.1f vs %6.1f MB = %.2fx (%+.1f MB)\n",
                cpu, programCpu, cpu / programCpu, peak, programPeak, peak / programPeak, peak - programPeak);
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
