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

KeyPoll::KeyPoll(platform::KeyState& keys, GameState& game, platform::Label& lblCredits,
                 KeyActions actions) :
    keys_(keys), game_(game), lblCredits_(lblCredits), actions_(std::move(actions)) {}

void KeyPoll::pass() {
    // Key 1 is read twice back to back: a held key shows as -128 or, with its toggle on, -127.
    const std::int16_t first = keys_.GetKeyState(platform::VK_1);
    const std::int16_t second = keys_.GetKeyState(platform::VK_1);
    if (first != platform::kKeyHeld && second != platform::kKeyHeldToggled) {
        coinLatch_ = false;
    } else if (!coinLatch_) {
        game_.credits = addSaturated16(game_.credits, 1);
        coinLatch_ = true;
        showCredits(lblCredits_, game_.credits);
    }

    if (!startFlag_ && platform::isKeyHeld(keys_.GetKeyState(platform::VK_2))) {
        if (actions_.prepareStart) actions_.prepareStart();
        game_.credits = addSaturated16(game_.credits, -1);  // no credit needed; may go below 0
        showCredits(lblCredits_, game_.credits);
        startFlag_ = true;
        actions_.launch();
        return;
    }

    if (platform::isKeyHeld(keys_.GetKeyState(platform::VK_ESCAPE))) actions_.escape();
}

}  // namespace tarvo
