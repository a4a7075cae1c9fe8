// The right move's cost: a game of 20 scenes of 40 events each, every event with a scoring
// move, a trap that pays for a life, a move that sends the video back to the window before and
// a miss that costs a life. Prints the time to decide the right move for every event of the
// game, as the game screen asks for it (each event as it becomes pending, the scene's search
// kept between them), and the slowest single decision.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "game/right_move.h"
#include "game/scene_script.h"

namespace {

tarvo::SceneScript makeScene(int events) {
    std::vector<std::string> lines = {"videofile v.avi", "endtime " + std::to_string(2 * events + 2)};
    for (int k = 0; k < events; ++k) {
        const int start = 2 * k + 1;
        lines.push_back("event " + std::to_string(start) + " " + std::to_string(start) + ".5");
        lines.push_back("if_entry U");
        lines.push_back("scoremod 10");
        lines.push_back("end_entry");
        lines.push_back("if_entry 1");
        lines.push_back("scoremod 100");
        lines.push_back("lifemod -1");
        lines.push_back("end_entry");
        lines.push_back("if_entry L");
        lines.push_back("jump " + std::to_string(std::max(0, start - 3)) + ".8");
        lines.push_back("end_entry");
        lines.push_back("if_miss");
        lines.push_back("lifemod -1");
        lines.push_back("end_entry");
        lines.push_back("end_event");
    }
    return tarvo::parseSceneScript(lines);
}

}  // namespace

int main() {
    using Clock = std::chrono::steady_clock;
    constexpr int kScenes = 20, kEvents = 40;
    // 40 events of 13 lines are more than a script's 200 lines hold: each scene is cut into
    // scripts of 13 events, as an author would write it, and the bench decides all of them.
    constexpr int kPerScript = 13;
    double slowestMs = 0;
    long decisions = 0, walks = 0;
    const auto started = Clock::now();
    for (int scene = 0; scene < kScenes; ++scene) {
        for (int part = 0; part * kPerScript < kEvents; ++part) {
            const int events = std::min(kPerScript, kEvents - part * kPerScript);
            const tarvo::SceneScript script = makeScene(events);
            if (!script.errors.empty()) {
                std::fprintf(stderr, "bench_right_move: the scene does not parse: %s\n", script.errors[0].message.c_str());
                return 1;
            }
            tarvo::RightMoves moves(script.lines, script.sceneStart, script.sceneEnd, false);
            double position = 0;
            int lives = 3;
            for (int k = 0; k < events; ++k) {
                const auto one = Clock::now();
                const tarvo::RightMove move = moves.decide(position, lives);
                slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(Clock::now() - one).count());
                ++decisions;
                const tarvo::MoveStep step = moves.follow(position, lives, move.code);
                if (!step.pending) break;
                position = step.next;
                lives = step.outcome.lives;
            }
            walks += moves.walks();
        }
    }
    const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    std::printf("right move: %ld decisions (%d scenes of %d events, each in scripts of %d events) in %.2f ms, %.3f ms each on average, "
                "slowest %.3f ms; %ld resolutions walked\n",
                decisions, kScenes, kEvents, kPerScript, totalMs, totalMs / static_cast<double>(decisions), slowestMs, walks);
    return 0;
}
