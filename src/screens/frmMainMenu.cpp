#include "screens/frmMainMenu.h"

namespace tarvo {

frmMainMenu::frmMainMenu(Context& context) : Screen(context) {}
frmMainMenu::~frmMainMenu() = default;

void frmMainMenu::Form_Load() {
    window_ = ctx_.platform.createWindow("frmMainMenu");
    window_->close();
}

platform::Window& frmMainMenu::window() { return *window_; }

}  // namespace tarvo
