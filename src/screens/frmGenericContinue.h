// The continue screen: "Continue?" over a countdown from 10, one step a second. Key 2 replays
// the scene in which the last life was lost; a countdown that runs out ends the game.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/screen.h"

namespace tarvo {

class frmGenericContinue : public Screen {
public:
    explicit frmGenericContinue(Context& context);
    ~frmGenericContinue() override;

protected:
    void Form_Load() override;
    platform::Window& window() override { return *window_; }

private:
    void timerContinue_Timer();
    void showCountdown();
    void pollKeys();

    std::unique_ptr<platform::Window> window_;
    platform::Label* lblCredits_ = nullptr;
    platform::Label* lblContinueBlock_ = nullptr;
    platform::Timer* timerContinue_ = nullptr;
    Bool16 screenClosed_ = kFalse;
    std::int16_t countdown_ = 10;
};

}  // namespace tarvo
