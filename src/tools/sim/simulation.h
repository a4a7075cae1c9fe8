// tarvo-sim's run: the program's own screens on the simulated desktop, from the moment Play is
// pressed on the main menu with the game selected, driven by an input script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/assists.h"
#include "game/game_state.h"
#include "platform/av/video_probe.h"
#include "tools/sim/input_script.h"

namespace tarvo::tools {

// What the simulator learns of a video file: the libavformat probe unless a test gives another.
using VideoProber = std::function<media::VideoProbe(const std::string& path)>;

struct SimOptions {
    bool joystick = false;               // play in joystick mode, as the menu's Joystick option
    std::int64_t untilMs = 3'600'000;    // virtual time limit
    bool quiet = false;                  // trace only the final state
    bool allLabels = false;              // also trace the position read-outs lblTimer, lblEndTime
    // Play every video, named or not, as if it existed and never ended; otherwise each plays
    // as long as the file lasts, and one that the player cannot play fails as it does there.
    bool anyVideo = false;
    VideoProber probe;                   // empty: media::probeVideo
    int messageBoxMs = 1000;             // how long a box stays open unless the script says
    bool captions = true;                // show (and trace) the captions of videos that have them
    std::vector<std::string> captionLanguages;  // the caption files looked for first
    // For the solver: end the run once this many resolutions are over (0: play on).
    int stopAfterResolutions = 0;
    // How many runs the solver plays at once (0: one a core of the machine).
    int solverThreads = 0;
    // The player's assists (--assist); an assisted best is kept in memory, beside the game.
    Assists assists;
};

// Why a run ended.
enum class RunEnd {
    None,
    Title,    // a game was over and the title is back, with nothing left in the input script
    Menu,     // the game returned to the main menu
    Until,    // the time limit
    Ended,    // the program ended
    Refused,  // the menu refused the definition
    Enough,   // the solver's stopAfterResolutions was reached
};
// As the trace writes it: "title", "menu", "until", "ended", "refused", "enough"; "" for None.
const char* runEndName(RunEnd end);

// One event resolution, with what it did to the game.
struct Resolution {
    std::int64_t t = 0;
    std::string scene;       // the scene script, as the game names it
    int visit = 0;           // the how-manieth opening of the game screen
    std::int16_t sceneIndex = 0;  // the scene's place in the game's list (a continue keeps it)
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

// Everything a run holds as the game screen opens for a scene: the game, the simulated keys and
// joystick, the script's pending inputs and counts, the high-score file. A run taken up from it
// plays on exactly as the run that saved it did, as long as the script's rules that fired
// before it are the same.
struct RunState;
struct SceneStart {
    int visit = 0;              // the how-manieth opening of the game screen it is
    int resolutionsBefore = 0;  // resolutions before it
    std::shared_ptr<const RunState> state;
};

struct SimResult {
    bool started = false;     // the definition was loaded and the first screen opened
    std::string error;        // why not
    GameState state;
    RunEnd end = RunEnd::None;
    std::int64_t endMs = 0;
    std::vector<Resolution> resolutions;
    // How many times each (scene, position) of the script's "reaches" rules was crossed.
    std::vector<int> ruleCrossings;
    std::vector<std::string> opened;  // every screen opening, as "frmMain" or "frmShowMovie Attract"
    // The message boxes that the program showed on its own account, not for a script's
    // "message": a movie or video that cannot be played, a fault of a script, a warning.
    std::vector<std::string> notices;
    // Every opening of the game screen in the run, in order (a run taken up from one starts
    // with it).
    std::vector<SceneStart> sceneStarts;
};

// The rules of script that wait for a scene the game's definition does not list (compared in
// any letter case, as the rules match): they would never fire. Empty when the definition
// cannot be read or is refused; the run says why.
std::vector<InputError> unknownScenes(const std::filesystem::path& trvPath, const InputScript& script);

// Runs the game; writes the trace (or, quiet, only the state) to trace when it is not null.
// With from, the run starts at that opening of the game screen, a scene start that a run of the
// same game and options saved; script holds the rules of that run, and may add more.
SimResult runSimulation(const std::filesystem::path& trvPath, const InputScript& script,
                        const SimOptions& options, std::ostream* trace, const SceneStart* from = nullptr);

}  // namespace tarvo::tools
