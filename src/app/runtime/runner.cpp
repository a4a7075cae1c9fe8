/*
 * Runs one screen after another: each screen's result names the next, until None comes back or the
 * stop callback ends the loop. The result is the last screen that ran, or None if first was None.
 */
#include "app/runtime/runner.h"

namespace tarvo {
namespace {

void traceOpening(const Context& context, ScreenId id) {
    const std::string name = screenName(id);
    if (id == ScreenId::Movie)
        context.traceEvent("open", {{"screen", name}, {"mode", std::string(movieModeName(context.game.movieMode))}});
    else if (id == ScreenId::Game)
        context.traceEvent("open", {{"screen", name}, {"scene", context.game.currentScene}});
    else
        context.traceEvent("open", {{"screen", name}});
}

}  // namespace

ScreenId runScreens(Context& context, ScreenId first, const ScreenFactory& make,
                    const std::function<bool()>& stop) {
    ScreenId last = ScreenId::None;
    for (ScreenId id = first; id != ScreenId::None;) {
        traceOpening(context, id);
        std::unique_ptr<Screen> screen = make(context, id);
        last = id;
        id = screen->run();
        screen.reset();  // the closed screen and its controls end before the next one opens
        // A pending menu request replaces whatever the screen returned, even None, so the loop
        // goes on to the menu. The stop callback is asked afterwards and wins over both.
        if (context.platform.takeMenuRequest()) id = ScreenId::MainMenu;
        if (stop && stop()) break;
    }
    return last;
}

}  // namespace tarvo
