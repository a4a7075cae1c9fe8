// What a simulated run holds between two screens, so that a run can be taken up again from the
// opening of the game screen (see SceneStart).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "platform/sim/sim_platform.h"
#include "player/scene_player.h"
#include "tools/sim/input_script.h"
#include "tools/sim/simulation.h"

namespace tarvo::tools {

// A stretch that the game screen's video played forward without a jump: (lo, hi] in seconds.
struct PlayedStretch {
    std::string scene;  // in lower case
    double lo = 0, hi = 0;
};

// Script work that waits on the clock: an "at" rule, or the release of a tap. Taken up in the
// order it was scheduled, so that actions due at the same ms run as they did.
struct PendingInput {
    std::uint64_t order = 0;
    std::int64_t t = 0;
    int rule = -1;                     // the "at" rule to apply, or -1
    std::vector<InputName> release;    // a tap's inputs to let go
};

struct RunState {
    std::int64_t t = 0;
    GameState game;
    ScenePlayer scene;
    SceneLines lines{};
    sim::SimKeys keys;
    sim::SimJoystick joystick;
    std::vector<PendingInput> pending;
    std::uint64_t nextOrder = 0;
    std::vector<int> crossings, fired;  // by rule index; rules added later are counted afresh
    int visit = 0;
    bool played = false;
    bool resolutionOpen = false;  // the last resolution waits for its outcome
    bool scriptMessage = false;
    std::vector<Resolution> resolutions;
    std::vector<std::string> opened, notices;
    std::vector<PlayedStretch> stretches;
    std::map<std::string, std::string> highScores;  // what the run wrote, by path
};

}  // namespace tarvo::tools
