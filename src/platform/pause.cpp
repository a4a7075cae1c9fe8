/*
 * Puts the paused state between the devices and the screens, and keeps the game's clock and the
 * menu request. Screens read through PausedKeys and PausedJoystick, which ask Pause whether it is
 * paused, while Pause itself reads the raw pad. Changes of the state go through setPaused, which
 * books the time spent paused and starts the blocks that outlast the pause.
 */
#include "platform/pause.h"

#include <utility>

namespace tarvo::platform {
namespace {

bool toggleOf(std::int16_t state) { return (state & 1) != 0; }

}  // namespace

std::int16_t PausedKeys::GetKeyState(int virtualKey) {
    const std::int16_t state = device_.GetKeyState(virtualKey);
    if (pause_.isPaused()) return keyStateWord(false, toggleOf(state));
    // Codes outside the table have no block to consult, so they pass through unchanged.
    if (virtualKey < 0 || virtualKey >= 256) return state;
    Blocked& block = blocked_[virtualKey];
    if (!block.blocked) return state;
    // Let go, or pressed anew since the block began (the toggle flipped): it counts again.
    if (!isKeyHeld(state) || toggleOf(state) != block.toggle) {
        block.blocked = false;
        return state;
    }
    return keyStateWord(false, toggleOf(state));
}

// Reads the device and not GetKeyState above, which would show a key still blocked from an earlier
// pause as released and so drop its block.
void PausedKeys::blockHeld() {
    for (int vk = 0; vk < 256; ++vk) {
        const std::int16_t state = device_.GetKeyState(vk);
        blocked_[vk] = Blocked{isKeyHeld(state), toggleOf(state)};
    }
}

std::uint32_t PausedJoystick::joyGetDevCapsA(unsigned id, JOYCAPSA* caps, unsigned size) {
    return device_.joyGetDevCapsA(id, caps, size);
}

void PausedJoystick::blockHeld() { blockOnNextRead_ = true; }

std::uint32_t PausedJoystick::joyGetPos(unsigned id, JOYINFO* info) {
    const std::uint32_t result = device_.joyGetPos(id, info);
    if (result != JOYERR_NOERROR || !info) return result;
    const bool paused = pause_.isPaused();
    if (!paused && !blockOnNextRead_ && blockedButtons_ == 0 && !blockedX_ && !blockedY_) return result;
    JOYCAPSA caps;
    device_.joyGetDevCapsA(id, &caps, sizeof caps);
    const auto atEnd = [](std::uint32_t value, std::uint32_t max) { return value == 0 || value == max; };
    // blockHeld only raises the flag; what is held gets recorded at the first successful read
    // after the pause. If the game is paused again before that read, the flag waits.
    if (blockOnNextRead_ && !paused) {
        blockOnNextRead_ = false;
        blockedButtons_ = info->wButtons;
        blockedX_ = atEnd(info->wXpos, caps.wXmax);
        blockedY_ = atEnd(info->wYpos, caps.wYmax);
        blockedXAt_ = info->wXpos;
        blockedYAt_ = info->wYpos;
    }
    if (paused) {
        info->wButtons = 0;
        info->wXpos = caps.wXmax / 2;
        info->wYpos = caps.wYmax / 2;
        return result;
    }
    // With 0b101 blocked and 0b100 still held, 0b100 stays blocked and bit 0 counts at its next
    // press.
    blockedButtons_ &= info->wButtons;  // a button let go counts again
    info->wButtons &= ~blockedButtons_;
    // Any change from the recorded value frees the axis, even one that stops short of the centre.
    if (blockedX_ && info->wXpos != blockedXAt_) blockedX_ = false;
    if (blockedY_ && info->wYpos != blockedYAt_) blockedY_ = false;
    if (blockedX_) info->wXpos = caps.wXmax / 2;
    if (blockedY_) info->wYpos = caps.wYmax / 2;
    return result;
}

Pause::Pause(KeyState& keys, Joystick& joystick, PauseHooks hooks) :
    device_(joystick), keys_(keys, *this), joystick_(joystick, *this), hooks_(std::move(hooks)) {}

void Pause::toggle() {
    if (paused_ || (hooks_.canPause && hooks_.canPause())) setPaused(!paused_);
}

void Pause::setPaused(bool paused) {
    if (paused == paused_) return;
    const std::int64_t now = hooks_.clock ? hooks_.clock() : 0;
    if (paused) pausedAt_ = now;
    else pausedTotal_ += now - pausedAt_;
    paused_ = paused;
    if (!paused) {
        // Whatever is held as the pause ends was pressed before or during it: never a new press.
        keys_.blockHeld();
        joystick_.blockHeld();
    }
    if (hooks_.hold) hooks_.hold(paused);
}

void Pause::leave() {
    if (!paused_) return;
    menuRequested_ = true;
    // The screen's timers and players end before the pause does, so nothing runs in between.
    if (hooks_.closeScreen) hooks_.closeScreen();
    setPaused(false);
}

bool Pause::takeMenuRequest() { return std::exchange(menuRequested_, false); }

// Paused at 1000 and resumed at 4000, the clock reads 1000 throughout the pause, and 2000 when the
// backend's clock reads 5000.
std::int64_t Pause::gameTime() const {
    const std::int64_t now = hooks_.clock ? hooks_.clock() : 0;
    return now - pausedTotal_ - (paused_ ? now - pausedAt_ : 0);
}

std::uint32_t Pause::padButtons() {
    JOYINFO info;
    // Asks device_ because joystick_ shows no buttons while paused, and Start could then never end
    // the pause.
    if (!hooks_.padChosen || !hooks_.padChosen() || device_.joyGetPos(0, &info) != JOYERR_NOERROR) return 0;
    return info.wButtons;
}

void Pause::watchPad() {
    const std::uint32_t pad = padButtons();
    const std::uint32_t start = joyButtonBit(kJoyButtonStart), back = joyButtonBit(kJoyButtonBack),
                        guide = joyButtonBit(kJoyButtonGuide);
    // True only at the read where the last button of the set goes down; holding them does not
    // repeat it.
    const auto pressed = [&](std::uint32_t buttons) {
        return (pad & buttons) == buttons && (lastPad_ & buttons) != buttons;
    };
    const bool startPressed = pressed(start);
    const bool leaves = pressed(guide) || pressed(start | back);
    // Stored before acting, since the calls below run hooks: a StartClaim that ends in one sets
    // lastPad_ itself, and that value must not be overwritten.
    lastPad_ = pad;
    // Comes before the Start test, because pressing Start with Back already held satisfies both.
    if (paused_ && leaves) leave();
    else if (paused_ && startPressed) setPaused(false);
    else if (!paused_ && startPressed && startClaims_ == 0) toggle();
}

}  // namespace tarvo::platform
