// What the movie screen (attract mode), the start screen and the continue screen share: the
// credit label and one pass of their key checks (key 1 credit, key 2 start, Esc back).
#pragma once

#include <cstdint>
#include <functional>

#include "game/assists.h"
#include "game/game_flow.h"
#include "game/game_state.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace tarvo {

// "Credit(s) " followed by the count in decimal.
void showCredits(platform::Label& lblCredits, std::int16_t credits);

// The layout every key screen gives its credit label; it stays hidden until the opening shows it.
void styleCreditLabel(platform::Label& lblCredits);

// What key 2 and Esc do on one screen. The shared part of key 2 (one credit off, the label
// rewritten, the start flag set) runs between prepareStart and launch. launch and escape end by
// handing over, which ends the pass.
struct KeyActions {
    std::function<void()> prepareStart;
    std::function<void()> launch;
    std::function<void()> escape;
    // The watch assist: while it is on, the poll presses key 1 and then key 2 itself, once a run
    // on the title (watchStarted), at every opening of the continue screen (newGame false). A
    // key of the player's own turns it off.
    Assists* assists = nullptr;
    bool* watchStarted = nullptr;
    bool newGame = true;
};

// One run of the key poll: the coin latch and the start flag live as long as the object, so a
// screen makes one for each run of its loop and calls pass() once per pass.
//
// In joystick mode a game controller works alongside the keys: Back is key 1, Start key 2, and
// Guide, or Back and Start held together, are Esc. Start counts as key 2 only while Back is up,
// so that the pair never starts a game; Back pressed first has inserted its credit by then,
// which the next Play clears with the rest of the game.
class KeyPoll {
public:
    KeyPoll(platform::Platform& desktop, GameState& game, platform::Label& lblCredits,
            KeyActions actions);

    // Key 1, key 2, Esc, in that order; an action that hands over leaves by HandOver, so the
    // checks after it are not made.
    void pass();

private:
    // The buttons of joystick 0 in this pass; none in keyboard mode or when it cannot be read.
    std::uint32_t padButtons();

    platform::KeyState& keys_;
    platform::Joystick* pad_;  // nullptr in keyboard mode
    GameState& game_;
    platform::Label& lblCredits_;
    KeyActions actions_;
    // The pad's Start is this screen's key 2 here: it ends a pause but does not begin one.
    platform::Pause::StartClaim startClaim_;
    bool coinLatch_ = false;
    bool startFlag_ = false;
    int watchPasses_ = 0;
};

}  // namespace tarvo
