// bench_sim [GAME.trv]: how fast tarvo-sim plays and solves games.
// 1. The demo game (or the one given) is solved once, then replays of the solution are timed
//    (quiet, as the solver runs them): the ratio of virtual to wall time.
// 2. A game of 20 scenes of 40 events each, written to a temporary folder, is solved with one
//    run at a time and with one run a core: the wall time of each (goal: under a minute).
// Videos that are not there are played as if they were, so the benchmark needs no videos.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "tools/sim/solver.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point begin) {
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// scenes scene scripts of 40 events, a second apart, each passed by its own input: a solve tries
// every input at every event.
std::filesystem::path writeLongGame(const std::filesystem::path& folder, int scenes) {
    const char codes[] = "1234LRUD";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "v.avi");
    std::ofstream trv(folder / "long.trv");
    trv << "lives 3\ncontinues 0\nhighscore_file long.hi\n";
    for (int s = 0; s < scenes; ++s) {
        const std::string name = "s" + std::to_string(s) + ".txt";
        std::ofstream scene(folder / name);
        // Five lines an event; the header comes after them, so the 200 stored lines suffice.
        for (int e = 0; e < 40; ++e)
            scene << "event " << e << ".4 " << e << ".8 - GO\nif_entry " << codes[(s * 7 + e * 3) % 8]
                  << "\nscoremod 10\nend_entry\nend_event\n";
        scene << "videofile v.avi\nstarttime 0\nendtime 41\n";
        trv << "scene " << name << "\n";
    }
    return folder / "long.trv";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tarvo::tools;
    const std::filesystem::path game =
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(TARVO_SOURCE_DIR) / "demo/game/demo.trv";
    SimOptions options;
    options.anyVideo = true;
    options.quiet = true;
    const Solution solution = solve(game, InputScript{}, options);
    if (!solution.final.started) {
        std::cerr << "bench_sim: " << game << " does not start: " << solution.final.error << '\n';
        return 2;
    }
    constexpr int kRuns = 20;
    std::int64_t virtualMs = 0;
    const auto begin = Clock::now();
    for (int i = 0; i < kRuns; ++i) virtualMs += runSimulation(game, solution.script, options, nullptr).endMs;
    const double wallMs = secondsSince(begin) * 1000;
    const double ratio = static_cast<double>(virtualMs) / wallMs;
    std::cout << game.filename().string() << ": " << kRuns << " plays, " << virtualMs << " ms of virtual time in "
              << wallMs << " ms of wall time: " << static_cast<long long>(ratio) << "x real time (goal: 500x)\n";

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarvo-bench-sim-" + std::to_string(::getpid()));
    const std::filesystem::path longGame = writeLongGame(folder, 20);
    double allCores = 0;
    for (const int threads : {1, 0}) {
        options.solverThreads = threads;
        const auto start = Clock::now();
        const Solution solved = solve(longGame, InputScript{}, options);
        const double seconds = secondsSince(start);
        if (threads == 0) allCores = seconds;
        std::cout << "20 scenes of 40 events: solved in " << seconds << " s, "
                  << (threads == 1 ? std::string("one run at a time")
                                   : "one run a core (" + std::to_string(std::thread::hardware_concurrency()) + " cores)")
                  << ", " << solved.final.resolutions.size() << " events, score " << solved.final.state.score
                  << " (goal: under 60 s)\n";
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return ratio >= 500 && allCores < 60 ? 0 : 1;
}
