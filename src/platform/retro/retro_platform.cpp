/*
 * Keeps windows, timers, input and media players on one virtual clock that step() moves. Every
 * wait goes through step(), which calls onFrameEnd once the frame is used up and then takes the
 * clock and the players one millisecond further. hold() brings in the input and splits it between
 * the pause and the key state. While box_ is set, the stage's keys go to the key state like the
 * others and canPause answers no. A halt leaves these waits as an exception.
 */
#include "platform/retro/retro_platform.h"

#include <algorithm>

namespace tarvo::retro {

using namespace tarvo::platform;

namespace {
bool isKey(int vk) { return vk >= 0 && vk < 256; }
}  // namespace

// ---- keys and joystick -----------------------------------------------------------------------

std::int16_t RetroKeys::GetKeyState(int virtualKey) {
    if (!isKey(virtualKey)) return keyStateWord(false, false);
    const auto key = static_cast<std::size_t>(virtualKey);
    return keyStateWord(held_[key], toggled_[key]);
}

void RetroKeys::hold(const std::vector<int>& keys) {
    std::vector<bool> now(256);
    for (int vk : keys)
        if (isKey(vk)) now[static_cast<std::size_t>(vk)] = true;
    // Compared with held_ before it is replaced below: a key held through three calls flips its
    // toggle once, and letting go flips nothing. A key listed twice counts once.
    for (std::size_t key = 0; key < now.size(); ++key)
        if (now[key] && !held_[key]) toggled_[key] = !toggled_[key];
    held_ = std::move(now);
}

bool RetroKeys::held(int virtualKey) const { return isKey(virtualKey) && held_[static_cast<std::size_t>(virtualKey)]; }

void RetroKeys::setToggles(const std::vector<bool>& toggles) {
    // Keys beyond the end of a shorter vector are switched off. held_ stays as it is, so a key
    // still down does not flip again at the next hold().
    for (std::size_t key = 0; key < toggled_.size(); ++key) toggled_[key] = key < toggles.size() && toggles[key];
}

std::uint32_t RetroJoystick::joyGetPos(unsigned id, JOYINFO* info) {
    if (id != 0) return JOYERR_UNPLUGGED;
    if (!info) return JOYERR_NOERROR;
    auto axis = [](bool low, bool high) {
        // Left and right together cancel out and read as the middle, 65535 / 2 = 32767, just as
        // neither does.
        if (low != high) return low ? 0u : kAxisMax;
        return kAxisMax / 2;
    };
    *info = JOYINFO{axis(input_.left, input_.right), axis(input_.up, input_.down), 0, input_.buttons};
    return JOYERR_NOERROR;
}

std::uint32_t RetroJoystick::joyGetDevCapsA(unsigned id, JOYCAPSA* caps, unsigned size) {
    if (!caps || size < sizeof(JOYCAPSA)) return MMSYSERR_INVALPARAM;
    if (id != 0) return JOYERR_UNPLUGGED;
    *caps = JOYCAPSA{};
    caps->wXmax = kAxisMax;
    caps->wYmax = kAxisMax;
    caps->wNumButtons = 10;
    return JOYERR_NOERROR;
}

// ---- platform --------------------------------------------------------------------------------

RetroPlatform::RetroPlatform() : pause_(keys_, joystick_, pauseHooks()) {}
RetroPlatform::~RetroPlatform() = default;

std::unique_ptr<Window> RetroPlatform::createWindow(const std::string& name) {
    return std::make_unique<RetroWindow>(*this, name);
}

void RetroPlatform::hold(const HeldInput& input) {
    const HeldInput before = held_;
    held_ = input;
    auto pressed = [&](int vk) {
        return std::find(input.keys.begin(), input.keys.end(), vk) != input.keys.end() &&
               std::find(before.keys.begin(), before.keys.end(), vk) == before.keys.end();
    };
    std::vector<int> keys;
    for (int vk : input.keys) {
        // Esc outside a pause is an ordinary key and reaches the screens. isPaused() is asked anew
        // for each key, as an earlier one in the list may have changed it.
        const bool stageKey =
            !box_ && (vk == VK_P || vk == VK_PAUSE || vk == VK_C || (vk == VK_ESCAPE && pause_.isPaused()));
        if (!stageKey) keys.push_back(vk);
        if (!stageKey || !pressed(vk)) continue;
        if (vk == VK_ESCAPE) pause_.leave();
        else if (vk == VK_C) toggleCaptions();
        else pause_.toggle();
    }
    keys_.hold(keys);
    joystick_.hold(input);
    // Comes after joystick_.hold(), so that the pause looks at this frame's buttons and not the
    // last one's.
    if (!box_) pause_.watchPad();
}

platform::PauseHooks RetroPlatform::pauseHooks() {
    return platform::PauseHooks{
        .canPause =
            [this] {
                const RetroWindow* shown = shownWindow();
                return !box_ && shown && shown->playsVideo();
            },
        .hold =
            [this](bool paused) {
                frozen_ = paused;
                for (RetroWindow* window : windows_)
                    if (!window->isClosed()) window->setFrozen(paused);
            },
        .closeScreen =
            [this] {
                if (RetroWindow* shown = shownWindow()) shown->close();
            },
        .padChosen = [this] { return joystickChosen(); },
        .clock = [this] { return now_; },
    };
}

// processEvents() and pauseMs() both end here, so neither returns to a screen during a pause. The
// clock has to go on, because the frame hook inside step() is where the input that ends the pause
// comes in.
void RetroPlatform::waitOutPause() {
    while (pause_.isPaused()) step(1, false);
}

void RetroPlatform::messageBox(const std::string& text, const std::string& title) {
    checkHalted();
    box_ = std::make_unique<OpenBox>(OpenBox{text, title});
    if (onMessage) onMessage(*box_);
    // Clears box_ also when step() throws, so that no box outlives the call that opened it.
    struct Close {
        std::unique_ptr<OpenBox>& box;
        ~Close() { box.reset(); }
    } close{box_};
    // Enter closes it when pressed while the box is open; joystick button 1 when let go after
    // a press that began while it was open (OkButtonWatch), as on the desktop.
    bool enterWasUp = !keys_.held(kVkReturn);
    OkButtonWatch ok;
    for (;;) {
        const bool enter = keys_.held(kVkReturn);
        if (enter && enterWasUp) return;
        // An Enter still down from before the box opened closes nothing until one pass has seen it
        // up.
        if (!enter) enterWasUp = true;
        if (joystickChosen() && ok.closes(joystick_)) return;
        step(1, false);
    }
}

void RetroPlatform::authorReport(const std::string& line) {
    if (onReport) onReport(line);
}

void RetroPlatform::processEvents() {
    step(1, true);
    waitOutPause();
}

void RetroPlatform::pauseMs(int milliseconds) {
    step(std::max(0, milliseconds), false);
    waitOutPause();
}

void RetroPlatform::step(std::int64_t ms, bool fireTimers) {
    checkHalted();
    for (std::int64_t i = 0; i < ms; ++i) {
        if (now_ >= frameEnd_ && onFrameEnd) onFrameEnd();
        // The hook may have called halt() while the front end had control; then the clock must not
        // move any more.
        checkHalted();
        ++now_;
        advancePlayersTo(now_ * 1'000'000);
        if (!box_) pause_.watchPad();
    }
    if (fireTimers) timers_.fireDue();
    checkHalted();  // a handler may have swallowed the unwinding
}

void RetroPlatform::advancePlayersTo(std::int64_t ns) {
    if (ns <= playersNs_) return;
    const std::int64_t delta = ns - playersNs_;
    // Moved on before the test for the pause, so that paused time is dropped. Otherwise the first
    // advance after a pause of 5 s would make the players jump by those 5 s.
    playersNs_ = ns;
    if (frozen_) return;  // the picture, the sound and the position stand still while paused
    for (FfmpegPlayer* player : players()) unseen_ ? player->skip(delta) : player->advance(delta);
}

void RetroPlatform::setUnseen(bool unseen) {
    if (unseen_ == unseen) return;
    unseen_ = unseen;
    if (!unseen_)
        for (FfmpegPlayer* player : players()) player->advance(0);
}

RetroWindow* RetroPlatform::shownWindow() const {
    RetroWindow* shown = nullptr;
    for (RetroWindow* window : windows_)
        if (window->isShown() && (!shown || window->shownSerial() > shown->shownSerial())) shown = window;
    return shown;
}

std::vector<FfmpegPlayer*> RetroPlatform::players() const {
    std::vector<FfmpegPlayer*> all;
    for (RetroWindow* window : windows_)
        for (const auto& placed : window->players()) all.push_back(placed.player.get());
    return all;
}

}  // namespace tarvo::retro
