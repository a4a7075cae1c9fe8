// The simulated desktop's part in the pause: which screen is shown, what stands still, and the
// stage's own keys.
#include "platform/sim/sim_platform.h"

namespace tarvo::sim {

// The players' own setPaused state is kept apart, so a video that the screen had paused stays
// paused after the thaw.
void SimWindow::setFrozen(bool frozen) {
    for (auto& [name, timer] : timers_) timer->setFrozen(frozen);
    for (auto& [name, player] : media_) player->setFrozen(frozen);
}

SimWindow* SimPlatform::shownScreen() {
    // Newest first, since windows_ is in creation order.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
        if ((*it)->isShown() && !(*it)->isClosed()) return *it;
    return nullptr;
}

// Called while pause_ is still being built, before boxOpen_ has its value. The hooks only capture
// this here and read the members when they are called.
platform::PauseHooks SimPlatform::pauseHooks() {
    return platform::PauseHooks{
        .canPause =
            [this] {
                const SimWindow* shown = shownScreen();
                return !boxOpen_ && shown && shown->playsVideo();
            },
        .hold =
            [this](bool paused) {
                // Hidden windows are held too, so their timers stand still with the shown
                // screen's.
                for (SimWindow* window : windows_)
                    if (!window->isClosed()) window->setFrozen(paused);
            },
        .closeScreen =
            [this] {
                if (SimWindow* shown = shownScreen()) shown->close();
            },
        .padChosen = [this] { return joystickChosen(); },
        .clock = [this] { return now_; },
    };
}

bool SimPlatform::stageKey(int vk) {
    if (boxOpen_) return false;  // the box has the keys
    if (vk == platform::VK_P || vk == platform::VK_PAUSE) {
        pause_.toggle();
        return true;
    }
    // Escape is taken only during a pause; otherwise it is held like an ordinary key.
    if (vk == platform::VK_ESCAPE && pause_.isPaused()) {
        pause_.leave();
        return true;
    }
    if (vk == platform::VK_C) {
        toggleCaptions();
        return true;
    }
    return false;
}

// Timers do not fire here, but scheduled actions and the pad are still served each millisecond, so
// a key press set with at() can end the pause.
void SimPlatform::waitOutPause() {
    while (pause_.isPaused() && !limitReached_) advance(1, false);
}

}  // namespace tarvo::sim
