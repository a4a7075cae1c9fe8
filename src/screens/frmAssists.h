// The Assists dialog, opened from the main menu: one button for each assist and one for the
// captions, each showing its setting and stepping to the next when pressed; Done goes back to
// the menu. Tab and the arrow keys move between them, Space or Enter presses one; a pad's
// stick moves up and down, its button 1 presses, Back goes back.
#pragma once

#include <memory>
#include <vector>

#include "runtime/screen.h"

namespace tarvo {

class frmAssists : public Screen {
public:
    explicit frmAssists(Context& context);
    ~frmAssists() override;

    // The controls' names, in their order, for tests and tools.
    static const std::vector<const char*>& controlNames();

protected:
    void Form_Load() override;
    platform::Window& window() override { return *window_; }

private:
    void step(std::size_t control);
    void showSettings();
    // One pass of the pad: the stick moves the focus, button 1 presses, Back leaves.
    void padPass();

    std::unique_ptr<platform::Window> window_;
    std::vector<platform::Button*> buttons_;  // the controls, then Done
    std::size_t focus_ = 0;
    bool padHeld_ = true;  // no pad input counts until all of it has been let go once
    Bool16 screenClosed_ = kFalse;
};

}  // namespace tarvo
