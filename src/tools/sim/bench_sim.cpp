// bench_sim [GAME.trv]: how much faster than real time tarvo-sim plays a game. Solves the game
// once, then times replays of the solution (quiet, as the solver runs them) and prints the
// ratio of virtual to wall time. The demo game's files are used by default; videos that are not
// there are played as if they were, so the benchmark needs no generated videos.
#include <chrono>
#include <iostream>

#include "tools/sim/solver.h"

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
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i) virtualMs += runSimulation(game, solution.script, options, nullptr).endMs;
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    const double ratio = static_cast<double>(virtualMs) / wallMs;
    std::cout << game.filename().string() << ": " << kRuns << " plays, " << virtualMs << " ms of virtual time in "
              << wallMs << " ms of wall time: " << static_cast<long long>(ratio) << "x real time (goal: 500x)\n";
    return ratio >= 500 ? 0 : 1;
}
