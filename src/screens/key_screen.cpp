/*
 * Turns keys, pad buttons and the watch assist into credits, a game start or a way back, for
 * screens that poll in a loop. Each pass samples the pad once, lets the assist add presses of its
 * own, then checks coin, start and escape in turn. The credit count lives in the shared GameState,
 * and the label is rewritten after each change made here. Two flags kept between passes make a
 * held key count once.
 */
#include "screens/key_screen.h"

#include <string>

#include "game/numbers.h"

namespace tarvo {

void showCredits(platform::Label& lblCredits, std::int16_t credits) {
    lblCredits.setText("Credit(s) " + std::to_string(credits));
}

void styleCreditLabel(platform::Label& lblCredits) {
    lblCredits.setVisible(false);
    lblCredits.setAlignment(platform::Alignment::Center);
    lblCredits.setFont(platform::Font{"Courier", 9.75, true});
    lblCredits.setColors(platform::kYellow, platform::kBlack);
}

KeyPoll::KeyPoll(platform::Platform& desktop, GameState& game, platform::Label& lblCredits,
                 KeyActions actions) :
    keys_(desktop.keys()),
    pad_(game.useJoystick != kFalse ? &desktop.joystick() : nullptr),
    game_(game),
    lblCredits_(lblCredits),
    actions_(std::move(actions)),
    startClaim_(desktop.pause()) {}

// A failed read gives 0, the same as no button down, so a pad lost while Back is held counts as
// released.
std::uint32_t KeyPoll::padButtons() {
    platform::JOYINFO info;
    if (!pad_ || pad_->joyGetPos(0, &info) != platform::JOYERR_NOERROR) return 0;
    return info.wButtons;
}

void KeyPoll::pass() {
    const std::uint32_t pad = padButtons();
    const bool back = (pad & platform::joyButtonBit(platform::kJoyButtonBack)) != 0;
    const bool start = (pad & platform::joyButtonBit(platform::kJoyButtonStart)) != 0;
    const bool guide = (pad & platform::joyButtonBit(platform::kJoyButtonGuide)) != 0;

    // Key 1 is read twice back to back: a held key shows as -128 or, with its toggle on, -127.
    const std::int16_t first = keys_.GetKeyState(platform::VK_1);
    const std::int16_t second = keys_.GetKeyState(platform::VK_1);
    auto key2 = [&] { return platform::isKeyHeld(keys_.GetKeyState(platform::VK_2)); };
    bool watchCoin = false, watchStart = false;
    if (Assists* assists = actions_.assists; assists && assists->watch) {
        const bool own = first == platform::kKeyHeld || second == platform::kKeyHeldToggled || key2() || pad != 0 ||
                         platform::isKeyHeld(keys_.GetKeyState(platform::VK_ESCAPE));
        // Both watch flags are still false here, so the player's key takes effect in this same
        // pass.
        if (own) {
            assists->watch = false;  // the player takes over
        } else if (!actions_.newGame || !actions_.watchStarted || !*actions_.watchStarted) {
            // A credit at the first pass, the start two passes on, as a player's presses are.
            ++watchPasses_;
            // Pass 1 inserts the credit, pass 2 presses nothing and so frees the coin latch, pass
            // 3 starts.
            watchCoin = watchPasses_ == 1;
            watchStart = watchPasses_ >= 3;
            // Recorded before launch, which hands over, so a line after it would not run.
            if (watchStart && actions_.watchStarted) *actions_.watchStarted = true;
        }
    }
    if (first != platform::kKeyHeld && second != platform::kKeyHeldToggled && !back && !watchCoin) {
        coinLatch_ = false;
    } else if (!coinLatch_) {
        game_.credits = addSaturated16(game_.credits, 1);
        coinLatch_ = true;
        showCredits(lblCredits_, game_.credits);
    }

    if (!startFlag_ && (watchStart || key2() || (start && !back))) {
        if (actions_.prepareStart) actions_.prepareStart();
        game_.credits = addSaturated16(game_.credits, -1);  // no credit needed; may go below 0
        showCredits(lblCredits_, game_.credits);
        // Never cleared in this object, so one KeyPoll launches at most once, even if launch
        // returns.
        startFlag_ = true;
        actions_.launch();
        return;
    }

    // No latch here: escape is called on each pass while the key is down, until it hands over.
    if (platform::isKeyHeld(keys_.GetKeyState(platform::VK_ESCAPE)) || guide || (back && start)) actions_.escape();
}

}  // namespace tarvo
