// The pause of the game: the one owner of the paused state, below the screens. Every backend
// owns one and feeds it the player's stage keys and the pad; the screens never see it, except
// for the pad's Start that a key screen claims (StartClaim).
//
// What the core relies on:
// - Only a screen that plays video pauses (the backend tells which: PauseHooks::canPause).
// - While paused, Platform::processEvents() and Platform::pauseMs() return only once the pause
//   is over: no poll pass runs and no timer fires. The shown screen's timers and media players
//   stand still, and Platform::nowMs() stands still too (the clock of the windows is stopped);
//   afterwards a timer goes on with the time it had left.
// - Platform::keys() and Platform::joystick() read through the pause: while paused no key,
//   button or stick end reads as held, and one held when the pause ends reads as let go until it
//   is let go for real (a key: until it is pressed anew). Every button of the pad counts, Back,
//   Start and Guide included.
// - A screen's own pause of its player (MediaPlayer::setPaused, the hold of a lost joystick) and
//   its own disabled timers stay as the screen left them: the end of a pause never sets going
//   what the screen holds.
// - P and Pause toggle the pause; Esc while paused leaves the game: the screen is closed and the
//   runner opens the main menu (Platform::takeMenuRequest()). With the joystick chosen, the
//   pad's Start pauses and resumes as P does (where no key screen claims it for itself: there it
//   only resumes), and while paused Guide, or Back and Start held together, leave as Esc does.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/input.h"

namespace tarvo::platform {

// What a backend does for the pause.
struct PauseHooks {
    std::function<bool()> canPause = {};         // a screen that plays video is shown
    std::function<void(bool paused)> hold = {};  // freeze or free the shown screen; show "PAUSED"
    std::function<void()> closeScreen = {};      // close the shown screen (leaving for the menu)
    std::function<bool()> padChosen = {};        // the player chose the joystick
    std::function<std::int64_t()> clock = {};    // the backend's own clock, in ms
};

class Pause;

// Joystick 0 read through the pause (see above).
class PausedJoystick : public Joystick {
public:
    PausedJoystick(Joystick& device, const Pause& pause) : device_(device), pause_(pause) {}
    std::uint32_t joyGetPos(unsigned id, JOYINFO* info) override;
    std::uint32_t joyGetDevCapsA(unsigned id, JOYCAPSA* caps, unsigned size) override;
    // Everything held now stays unread until it is let go.
    void blockHeld();

private:
    Joystick& device_;
    const Pause& pause_;
    bool blockOnNextRead_ = false;
    std::uint32_t blockedButtons_ = 0;
    bool blockedX_ = false, blockedY_ = false;
    std::uint32_t blockedXAt_ = 0, blockedYAt_ = 0;
};

// The key state read through the pause: a key held as the pause ends reads as released until
// its next press (its toggle flips at every press, so a press between two reads is seen too).
class PausedKeys : public KeyState {
public:
    PausedKeys(KeyState& device, const Pause& pause) : device_(device), pause_(pause) {}
    std::int16_t GetKeyState(int virtualKey) override;
    void blockHeld();

private:
    KeyState& device_;
    const Pause& pause_;
    struct Blocked {
        bool blocked = false;
        bool toggle = false;  // the toggle when the block began
    };
    Blocked blocked_[256] = {};
};

class Pause {
public:
    Pause(KeyState& keys, Joystick& joystick, PauseHooks hooks);
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

    bool isPaused() const { return paused_; }
    // P or Pause: pauses a screen that plays video, or ends the pause.
    void toggle();
    // Ends a pause (the shown screen goes or the program needs it gone).
    void resume() { setPaused(false); }
    // Esc while paused: closes the shown screen for the main menu. Does nothing unless paused.
    void leave();
    bool takeMenuRequest();

    // Reads the pad's Start, Back and Guide for the pause; a backend calls it at every
    // processing of events and while paused.
    void watchPad();

    // While a claim lives, the pad's Start belongs to the screen (a credit screen's start): it
    // still ends a pause, but does not begin one.
    class StartClaim {
    public:
        explicit StartClaim(Pause& pause) : pause_(pause) { ++pause_.startClaims_; }
        // A Start that the screen took (its last press) is no press for the next screen.
        ~StartClaim() {
            --pause_.startClaims_;
            pause_.lastPad_ = pause_.padButtons();
        }
        StartClaim(const StartClaim&) = delete;
        StartClaim& operator=(const StartClaim&) = delete;

    private:
        Pause& pause_;
    };

    // The game's clock: the backend's clock less the time spent paused.
    std::int64_t gameTime() const;

    KeyState& keys() { return keys_; }
    Joystick& joystick() { return joystick_; }

private:
    void setPaused(bool paused);
    // The pad's buttons now; none unless the joystick is chosen and answers.
    std::uint32_t padButtons();

    Joystick& device_;
    PausedKeys keys_;
    PausedJoystick joystick_;
    PauseHooks hooks_;
    bool paused_ = false;
    bool menuRequested_ = false;
    int startClaims_ = 0;
    std::uint32_t lastPad_ = 0;
    std::int64_t pausedAt_ = 0;
    std::int64_t pausedTotal_ = 0;
};

}  // namespace tarvo::platform
