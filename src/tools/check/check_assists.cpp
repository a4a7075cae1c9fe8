/*
 * Plays each scene of a game on paper along its best way and writes how early each move on that
 * way is known. assistsReport loads the definition, reads the scenes in playing order and hands
 * each one that parses to checkScene. There a RightMoves object is asked by turns for a move
 * (decide) and for where that move leads (follow), until no window is pending. The lives left by
 * one scene are the lives the next one starts with, so the order of the scenes matters to the
 * result.
 */
#include "tools/check/check_assists.h"

#include <chrono>
#include <sstream>

#include "game/definition.h"
#include "game/right_move.h"
#include "game/scene_rules.h"
#include "game/scene_script.h"
#include "game/text_file.h"
#include "platform/sim/memory_high_scores.h"
#include "tools/check/checker.h"

namespace tarvo::tools {
namespace {

// A window shorter than a frame may never be seen open: no press counts in it, not even with
// one button.
constexpr double kShortestWindow = 1.0 / 30;
// More windows than this on one way through a scene: the way goes round without end.
constexpr int kMostWindows = 10000;

// An empty code reads as "no input" even if inputCodeOf has an entry for it, and so does a code it
// does not know.
std::string moveName(const std::string& code) {
    if (const auto input = inputCodeOf(code); input && !code.empty()) return std::string(input->caption);
    return "no input";
}

// What a scene hands on to the next: lives of 0 make assistsReport start the next scene with the
// game's starting lives.
struct SceneWay {
    bool passes = true;
    std::int16_t lives = 0;
};

SceneWay checkScene(std::ostream& out, const std::string& name, const SceneScript& script, std::int16_t lives) {
    using Clock = std::chrono::steady_clock;
    RightMoves moves(script.lines, script.sceneStart, script.sceneEnd, false);
    double position = script.sceneStart;
    int windows = 0, lost = 0;
    bool fallback = false, late = false;
    // The counter rises only after a full round, so at the break it equals the number of windows
    // reported. Without a break it ends at 10001, which is how the test after the loop knows a way
    // without end.
    for (; windows <= kMostWindows; ++windows) {
        // Only decide is timed, on the machine that runs the check, so a verdict close to the
        // limit can differ from run to run.
        const auto started = Clock::now();
        const RightMove move = moves.decide(position, lives);
        const double tookSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        const MoveStep step = moves.follow(position, lives, move.code);
        if (!step.pending) break;
        // Scene seconds between the moment the search may start and the window's opening. From
        // position 10.0 with a window at 10.5 the lead is 0.5 s, and a search of 0.6 s counts as
        // late.
        const double lead = step.windowStart - position;
        out << name << ":" << step.line << ": the window " << formatSeconds(step.windowStart) << " to "
            << formatSeconds(step.windowEnd) << " s: " << moveName(move.code);
        // This comes before the timing test: a move that was not searched is a fallback however
        // quickly it came.
        if (!move.searched) {
            fallback = true;
            out << ", the best of this event alone: the way on from here is too long to search in time";
        } else if (tookSeconds >= lead) {
            late = true;
            out << ", decided only " << formatSeconds(tookSeconds * 1000) << " ms after the "
                << formatSeconds(lead) << " s before the window";
        } else {
            out << ", known " << formatSeconds(lead) << " s before the window opens";
        }
        // A window from 10.00 to 10.02 s lasts 0.02 s, less than the 0.033 s of a frame. The
        // remark does not change the verdict, and with nothing to press it is left out.
        if (step.windowEnd - step.windowStart < kShortestWindow && !move.code.empty())
            out << "; the window is shorter than a frame: only wait= gives the time to press";
        if (step.outcome.end == MoveOutcome::End::Over) {
            out << "; the last life goes here whatever is pressed\n";
            out << name << ": no move passes this scene\n";
            return {false, 0};
        }
        // Must stand before lives takes the new count below, or the two would be equal and no loss
        // would show.
        if (step.outcome.lives < lives) {
            out << "; a life is lost whatever is pressed";
            ++lost;
        }
        out << "\n";
        position = step.next;
        lives = static_cast<std::int16_t>(step.outcome.lives);
    }
    if (windows > kMostWindows) {
        out << name << ": the game comes back to the same windows without end on the best way through this scene\n";
        return {false, lives};
    }
    out << name << ": one button passes it (" << windows << (windows == 1 ? " window" : " windows");
    out << (lost ? ", " + std::to_string(lost) + (lost == 1 ? " life" : " lives") + " lost on the way" : ", no life lost")
        << ")";
    if (fallback) out << "; show-moves gives the best move of each event alone where the search did not fit";
    out << "\n";
    // Stricter than the line just written: a scene that one button passes still fails here if one
    // of its moves was a fallback or came late.
    return {!fallback && !late, lives};
}

}  // namespace

// On failure only *failure is written and *passes keeps its old value; on success it is the other
// way round. Both pointers must be valid.
std::optional<std::string> assistsReport(const std::filesystem::path& trvPath, bool* passes, std::string* failure) {
    GameState game;
    sim::MemoryHighScoreStore scores;
    const std::filesystem::path folder = trvPath.has_parent_path() ? trvPath.parent_path() : ".";
    const DefinitionLoad load = loadGameDefinition(game, folder, trvPath.filename().string(), scores);
    if (!load.ok) {
        *failure = load.error;
        return std::nullopt;
    }
    std::ostringstream out;
    *passes = true;
    std::int16_t lives = game.startLives;
    // Scenes are numbered from 1, so slot 0 of sceneFiles is not read.
    for (int i = 1; i <= game.sceneCount && i <= kMaxScenes; ++i) {
        const std::string& name = game.sceneFiles[static_cast<std::size_t>(i)];
        std::string error;
        const auto text = readTextLines(resolveGamePath(folder, name), &error);
        const SceneScript script = text ? parseSceneScript(*text) : SceneScript{};
        if (!text || !script.errors.empty()) {
            out << name << ": cannot be read as a scene (tarvo-check GAME.trv says why)\n";
            *passes = false;
            // lives stays as it was, so the next scene starts as if this one had not been there.
            continue;
        }
        const SceneWay way = checkScene(out, name, script, lives);
        *passes = *passes && way.passes;
        // The best way's lives go on to the next scene; after a scene that no move passes, a
        // continue starts the next one with fresh lives.
        lives = way.lives > 0 ? way.lives : game.startLives;
    }
    out << (*passes ? "every scene passes with one button, each move known before its window opens\n"
                    : "not every scene passes with one button and moves known in time\n");
    return out.str();
}

}  // namespace tarvo::tools
