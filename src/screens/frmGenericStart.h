// The start screen: the title screen of a game without an attract movie. Key 1 adds a credit,
// key 2 starts a game, Esc returns to the main menu.
#pragma once

#include <memory>

#include "runtime/screen.h"

namespace tarvo {

class frmGenericStart : public Screen {
public:
    explicit frmGenericStart(Context& context);
    ~frmGenericStart() override;

protected:
    void Form_Load() override;
    platform::Window& window() override { return *window_; }

private:
    void pollKeys();

    std::unique_ptr<platform::Window> window_;
    platform::Label* lblTitle_ = nullptr;
    platform::Label* lblCredits_ = nullptr;
    Bool16 screenClosed_ = kFalse;
};

}  // namespace tarvo
