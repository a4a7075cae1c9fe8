// The inside of a CoreSession: one run of the screens on their own thread, from one opening of
// a screen on, and what a save state keeps of it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "game/game_state.h"
#include "game/scene_player.h"
#include "platform/retro/retro_platform.h"
#include "retro/core_session.h"
#include "runtime/screen.h"

namespace tarvo::retro {

// The moment a screen was opened: everything the screens' code reads that lives longer than
// a screen.
struct CoreSession::Checkpoint {
    ScreenId screen = ScreenId::None;
    std::int64_t ms = 0;
    std::int64_t frame = 0;  // the frame the opening fell in
    InputWord input = 0;     // held in that frame
    GameState game;
    ScenePlayer scene;
    std::vector<bool> toggles;
    bool showWarnings = false;  // the loading warnings, as the menu shows them before the title
};

struct InputChange {
    std::int64_t frame = 0;
    InputWord input = 0;
};

// The screens' thread and its turns with the front end's thread.
struct SessionRun {
    RetroPlatform platform;
    GameState game;
    ScenePlayer scene;
    Context context{platform, game, {}};
    CoreSession::Checkpoint checkpoint;  // of the screen shown
    std::vector<InputChange> changes;    // since the checkpoint, in frame order
    InputWord input = 0;                 // of the current frame

    std::mutex mutex;
    std::condition_variable turn;
    bool screensTurn = false;
    bool ended = false;     // the screens' loop is over
    bool left = false;      // it ended because the player left the title
    std::thread thread;

    // On the front end's thread: lets the screens run until they hand the turn back.
    void runScreens() {
        std::unique_lock lock(mutex);
        if (ended) return;
        screensTurn = true;
        turn.notify_all();
        turn.wait(lock, [this] { return !screensTurn; });
    }
    // On the screens' thread: hands the turn back and waits for the next one.
    void yieldToFrontEnd() {
        std::unique_lock lock(mutex);
        screensTurn = false;
        turn.notify_all();
        turn.wait(lock, [this] { return screensTurn; });
    }
    void waitForFirstTurn() {
        std::unique_lock lock(mutex);
        turn.wait(lock, [this] { return screensTurn; });
    }
    void finish() {
        std::lock_guard lock(mutex);
        ended = true;
        screensTurn = false;
        turn.notify_all();
    }
};

}  // namespace tarvo::retro
