// What the movie screen (attract mode), the start screen and the continue screen share: the
// credit label and one pass of their key checks (key 1 credit, key 2 start, Esc back).
#pragma once

#include <cstdint>
#include <functional>

#include "game/game_flow.h"
#include "game/game_state.h"
#include "platform/input.h"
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
};

// One run of the key poll: the coin latch and the start flag live as long as the object, so a
// screen makes one for each run of its loop and calls pass() once per pass.
class KeyPoll {
public:
    KeyPoll(platform::KeyState& keys, GameState& game, platform::Label& lblCredits,
            KeyActions actions);

    // Key 1, key 2, Esc, in that order; an action that hands over leaves by HandOver, so the
    // checks after it are not made.
    void pass();

private:
    platform::KeyState& keys_;
    GameState& game_;
    platform::Label& lblCredits_;
    KeyActions actions_;
    bool coinLatch_ = false;
    bool startFlag_ = false;
};

}  // namespace tarvo
