#include "app/runtime/runner.h"

namespace tarvo {

ScreenId runScreens(Context& context, ScreenId first, const ScreenFactory& make,
                    const std::function<bool()>& stop) {
    ScreenId last = ScreenId::None;
    for (ScreenId id = first; id != ScreenId::None;) {
        context.traceEvent("open", {{"screen", std::string(screenName(id))}});
        std::unique_ptr<Screen> screen = make(context, id);
        last = id;
        id = screen->run();
        screen.reset();  // the closed screen and its controls end before the next one opens
        if (stop && stop()) break;
    }
    return last;
}

}  // namespace tarvo
