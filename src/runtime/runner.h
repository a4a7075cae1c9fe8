// The screen runner: opens a screen, runs its loop until it closes, takes the successor it
// named, and opens that one, so loops never nest.
#pragma once

#include <functional>
#include <memory>

#include "runtime/screen.h"

namespace tarvo {

using ScreenFactory = std::function<std::unique_ptr<Screen>(Context&, ScreenId)>;

// Runs screens from first until one closes naming no successor, the factory makes no screen
// for the one named (a program without a menu ends where the menu would open), or stop() says
// so (checked after each screen). Returns the last screen that ran.
ScreenId runScreens(Context& context, ScreenId first, const ScreenFactory& make,
                    const std::function<bool()>& stop = {});

}  // namespace tarvo
