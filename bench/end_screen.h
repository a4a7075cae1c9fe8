// What the benchmarks that play the game screen put in place of the other screens.
#pragma once

#include <memory>

#include "runtime/screen.h"

namespace bench {

// A screen the benchmark does not play: it ends the run as soon as it opens.
class EndScreen : public tarvo::Screen {
public:
    EndScreen(tarvo::Context& c, tarvo::ScreenId id) : Screen(c), window_(c.platform.createWindow(tarvo::screenName(id))) {}

protected:
    void Form_Load() override { handOver(tarvo::ScreenId::None); }
    tarvo::platform::Window& window() override { return *window_; }

private:
    std::unique_ptr<tarvo::platform::Window> window_;
};

}  // namespace bench
