#include "screens/frmGenericStart.h"

namespace tarvo {

frmGenericStart::frmGenericStart(Context& context) : Screen(context) {}
frmGenericStart::~frmGenericStart() = default;

void frmGenericStart::Form_Load() {
    window_ = ctx_.platform.createWindow("frmGenericStart");
    window_->close();
}

platform::Window& frmGenericStart::window() { return *window_; }

}  // namespace tarvo
