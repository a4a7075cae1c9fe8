#include "screens/key_screen.h"

#include <string>

#include "game/numbers.h"

namespace tarvo {

namespace {

// The held states are -128 and -127; only they have bit 12 set.
constexpr std::int16_t kHeldBit = 0x1000;
constexpr std::int16_t kHeld = -128;
constexpr std::int16_t kHeldToggled = -127;

bool isHeld(std::int16_t state) { return (state & kHeldBit) != 0; }

}  // namespace

void showCredits(platform::Label& lblCredits, std::int16_t credits) {
    lblCredits.setText("Credit(s) " + std::to_string(credits));
}

void styleCreditLabel(platform::Label& lblCredits) {
    lblCredits.setVisible(false);
    lblCredits.setAlignment(platform::Alignment::Center);
    lblCredits.setFont(platform::Font{"Courier", 9.75, true});
    lblCredits.setColors(platform::kYellow, platform::kBlack);
}

void newGameReset(GameState& game) {
    game.score = 0;
    game.lives = game.startLives;
    game.continuesLeft = game.startContinues;
    game.sceneIndex = 1;
    game.currentScene = game.sceneFiles[1];
}

KeyPoll::KeyPoll(platform::Platform& desktop, GameState& game, platform::Label& lblCredits,
                 KeyActions actions) :
    keys_(desktop.keys()),
    pad_(game.useJoystick != kFalse ? &desktop.joystick() : nullptr),
    game_(game),
    lblCredits_(lblCredits),
    actions_(std::move(actions)) {}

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
    if (first != kHeld && second != kHeldToggled && !back) {
        coinLatch_ = false;
    } else if (!coinLatch_) {
        game_.credits = addSaturated16(game_.credits, 1);
        coinLatch_ = true;
        showCredits(lblCredits_, game_.credits);
    }

    if (!startFlag_ && (isHeld(keys_.GetKeyState(platform::VK_2)) || (start && !back))) {
        if (actions_.prepareStart) actions_.prepareStart();
        game_.credits = addSaturated16(game_.credits, -1);  // no credit needed; may go below 0
        showCredits(lblCredits_, game_.credits);
        startFlag_ = true;
        actions_.launch();
        return;
    }

    if (isHeld(keys_.GetKeyState(platform::VK_ESCAPE)) || guide || (back && start)) actions_.escape();
}

}  // namespace tarvo
