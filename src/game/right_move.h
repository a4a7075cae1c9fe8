// The right move: for the event at hand and the game as it stands, the input (a row of the
// input codes, or none) on a best way through the game from there. Lives are all that one
// scene hands to the next, and more of them never hurts a later scene, so the best way through
// the game is the best way through each scene in turn. The search plays the scene's script
// with the scene walk itself, on a model of the video: every window opens, a "play" segment
// takes its length, a message takes no time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "game/game_state.h"

namespace tarvo {

// Where a way through a scene leads.
struct MoveOutcome {
    enum class End {
        Goes,   // the scene ends and the game goes on
        Over,   // the last life is lost: the game is over (or needs a continue)
        Stuck,  // the video comes back to where it was without end
    };
    End end = End::Goes;
    int lives = 0;            // at the scene's end
    std::int64_t score = 0;   // gained on the way
    double seconds = 0;       // of video played until the scene's end
};

// The order of the ways: the game goes on, then most lives kept, then the highest score, then
// the earliest end of the scene.
bool betterOutcome(const MoveOutcome& a, const MoveOutcome& b);

// One resolution of the event that the walk finds from a position, with one input.
struct MoveStep {
    bool pending = false;  // an event was found, and its window closes before the scene ends
    int line = 0;
    double windowStart = 0, windowEnd = 0;
    MoveOutcome outcome;   // of the resolution alone: Over, or Goes with the lives and score after
    double next = 0;       // the position after it
};

struct RightMove {
    std::string code;       // "" for none
    bool searched = true;   // false: the search did not fit, this is the best of the event alone
    MoveOutcome outcome;    // where it leads: the whole scene, or the event alone
};

// How many resolutions one decision may walk before it settles for the event alone: far more
// than a scene of 40 events needs, far less than a few milliseconds' work.
inline constexpr int kMoveSearchBudget = 200000;

class RightMoves {
public:
    // A scene: its stored lines and its stretch of video (an end of 0 ends with the file, after
    // the last event). keepLastLife: the infinite-lives assist, under which no life is the last.
    RightMoves(const SceneLines& lines, double sceneStart, double sceneEnd, bool keepLastLife,
               int budget = kMoveSearchBudget);
    ~RightMoves();
    RightMoves(const RightMoves&) = delete;
    RightMoves& operator=(const RightMoves&) = delete;

    // The right move for the event that the walk finds from position (the first whose window
    // starts later), with lives left. No event: none. What was searched once is kept for the
    // rest of the scene.
    RightMove decide(double position, int lives);

    // The resolution of that event with code, as the search plays it: how a tool follows the
    // way that decide chose.
    MoveStep follow(double position, int lives, const std::string& code);

    // The resolutions walked so far, for measures.
    std::int64_t walks() const { return walks_; }

private:
    using Step = MoveStep;
    struct Best {
        MoveOutcome outcome;
        std::string code;
        bool known = false;  // decided: an event is pending
    };
    Best search(double position, int lives, int depth);
    Step resolve(double position, int lives, const std::string& code);
    Best eventAlone(double position, int lives);

    struct Model;  // the scene walk on a model of the video
    std::unique_ptr<Model> model_;
    double sceneEnd_;
    int budget_;
    int left_ = 0;
    std::int64_t walks_ = 0;
    std::map<std::pair<double, int>, Best> known_;
    std::set<std::pair<double, int>> onWay_;
};

}  // namespace tarvo
