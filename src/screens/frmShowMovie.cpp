#include "screens/frmShowMovie.h"

namespace tarvo {

frmShowMovie::frmShowMovie(Context& context) : Screen(context) {}
frmShowMovie::~frmShowMovie() = default;

void frmShowMovie::Form_Load() {
    window_ = ctx_.platform.createWindow("frmShowMovie");
    window_->close();
}

platform::Window& frmShowMovie::window() { return *window_; }

}  // namespace tarvo
