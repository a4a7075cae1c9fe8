#include "screens/frmGenericContinue.h"

namespace tarvo {

frmGenericContinue::frmGenericContinue(Context& context) : Screen(context) {}
frmGenericContinue::~frmGenericContinue() = default;

void frmGenericContinue::Form_Load() {
    window_ = ctx_.platform.createWindow("frmGenericContinue");
    window_->close();
}

platform::Window& frmGenericContinue::window() { return *window_; }

}  // namespace tarvo
