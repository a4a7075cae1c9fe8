// Creates each screen afresh for the runner.
#pragma once

#include <memory>

#include "app/runtime/screen.h"

namespace tarvo {

std::unique_ptr<Screen> makeScreen(Context& context, ScreenId id);

}  // namespace tarvo
