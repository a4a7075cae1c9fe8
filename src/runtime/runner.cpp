/*
 * Runs screens one after another in a flat loop, where the id a screen returns from its run picks
 * the next one to announce, build and run.
 */
#include "runtime/runner.h"

namespace tarvo {
ScreenId runScreens(Context& context, ScreenId first, const ScreenFactory& make,
                    const std::function<bool()>& stop) {
    ScreenId last = ScreenId::None;
    for (ScreenId id = first; id != ScreenId::None;) {
        context.notify(ScreenOpened{id, id == ScreenId::Movie ? context.game.movieMode : MovieMode::None,
                                    id == ScreenId::Game ? context.game.currentScene : std::string()});
        std::unique_ptr<Screen> screen = make(context, id);
        if (!screen) break;
        last = id;
        id = screen->run();
        screen.reset();  // the closed screen and its controls end before the next one opens
        // A menu request pending when the screen closes outranks the successor it named.
        if (context.platform.takeMenuRequest()) id = ScreenId::MainMenu;
        if (stop && stop()) break;
    }
    return last;
}

}  // namespace tarvo
