// tarvo-sim's run: the program's own screens on the simulated desktop, from the moment Play is
// pressed on the main menu with the game selected, driven by an input script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "tools/sim/input_script.h"

namespace tarvo::tools {

struct SimOptions {
    bool joystick = false;               // play in joystick mode, as the menu's Joystick option
    std::int64_t untilMs = 3'600'000;    // virtual time limit
    bool quiet = false;                  // trace only the final state
    bool allLabels = false;              // also trace the position read-outs lblTimer, lblEndTime
    bool anyVideo = false;               // play videos that do not exist as if they did
    int messageBoxMs = 1000;             // how long a box stays open unless the script says
    // For the solver: end the run once this many resolutions are over (0: play on).
    int stopAfterResolutions = 0;
};

// One event resolution, with what it did to the game.
struct Resolution {
    std::int64_t t = 0;
    std::string scene;       // the scene script, as the game names it
    int visit = 0;           // the how-manieth opening of the game screen
    int line = 0;            // the event line
    std::string input;       // the input code the resolution saw
    double windowStart = 0, windowEnd = 0;
    bool windowOpened = false;  // the window was open at some tick before the resolution
    int crossing = 0;           // how many times the scene's video had reached windowStart
    // After the resolution the video went back before windowStart (a jump or a play back): the
    // game comes back to the window instead of moving on.
    bool cameBack = false;
    std::int16_t livesBefore = 0, livesAfter = 0;
    std::int32_t scoreBefore = 0, scoreAfter = 0;
    bool lost() const { return livesAfter < livesBefore; }
};

struct SimResult {
    bool started = false;     // the definition was loaded and the first screen opened
    std::string error;        // why not
    GameState state;
    std::string end;          // "title" (the game is over), "menu", "until", "ended"
    std::int64_t endMs = 0;
    std::vector<Resolution> resolutions;
    // How many times each (scene, position) of the script's "reaches" rules was crossed.
    std::vector<int> ruleCrossings;
    std::vector<std::string> opened;  // every screen opening, as "frmMain" or "frmShowMovie Attract"
    // The message boxes that the program showed on its own account, not for a script's
    // "message": a movie or video that cannot be played, a fault of a script, a warning.
    std::vector<std::string> notices;
};

// The rules of script that wait for a scene the game's definition does not list (compared in
// any letter case, as the rules match): they would never fire. Empty when the definition
// cannot be read or is refused; the run says why.
std::vector<InputError> unknownScenes(const std::filesystem::path& trvPath, const InputScript& script);

// Runs the game; writes the trace (or, quiet, only the state) to trace when it is not null.
SimResult runSimulation(const std::filesystem::path& trvPath, const InputScript& script,
                        const SimOptions& options, std::ostream* trace);

}  // namespace tarvo::tools
