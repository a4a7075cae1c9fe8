// One scene played on the game screen of the real backend, as a test drives it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "runtime/screen.h"

namespace tarvo::qt {
class QtPlatform;
}

namespace tarvo::qt::test {

struct SceneRun {
    std::vector<ScreenId> opened;       // the game screen, then what it handed over to
    std::vector<std::string> messages;  // the text of each message box, closed as it opened
    bool timedOut = false;              // the watchdog closed the screens
    double seconds = 0;                 // wall time of the run
};

// Plays game (its current scene, from the game's folder) on the game screen until it hands
// over; every other screen is a stub that ends the run. The screens are closed after
// watchdogMs.
SceneRun playScene(QtPlatform& platform, GameState& game, const std::filesystem::path& folder,
                   int watchdogMs = 30'000);

}  // namespace tarvo::qt::test
