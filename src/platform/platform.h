// What the core needs of the desktop: windows, modal message boxes, event processing, keys,
// joystick 0 and a clock. Two backends provide it: the real one (Qt, libmpv, SDL2) and a
// simulated one with a virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/high_score.h"
#include "platform/input.h"
#include "platform/media_player.h"
#include "platform/window.h"

namespace tarvo::platform {

class Platform {
public:
    virtual ~Platform() = default;

    virtual std::unique_ptr<Window> createWindow(const std::string& name) = 0;

    // A modal box with an OK button only and no icon; returns when the user has closed it. While
    // joystickClosesMessages() holds, joystick 0's button 1 closes it too (OkButtonWatch).
    virtual void messageBox(const std::string& text, const std::string& title) = 0;

    // One line for the game's author about a fault of the game's files that the player met
    // while playing ("scene1.txt:12: ..."). The real backend writes it to the standard error.
    virtual void authorReport(const std::string& line) = 0;

    // Asked as each box opens; the program answers with the player's choice of the joystick.
    void setJoystickClosesMessages(std::function<bool()> ask) { joystickCloses_ = std::move(ask); }
    bool joystickClosesMessages() const { return joystickCloses_ && joystickCloses_(); }

    // One processing of pending window events: timer ticks, repaints, input, clicks. The real
    // backend waits for the next event or timer rather than spinning, so an idle loop does not
    // burn a core; a key press is still seen by the next pass.
    virtual void processEvents() = 0;

    virtual KeyState& keys() = 0;
    virtual Joystick& joystick() = 0;

    // A monotonic clock in milliseconds (virtual in the simulated backend).
    virtual std::int64_t nowMs() = 0;
    // Lets a little time pass without processing window events: used by waits that read the
    // player in a loop (the picture keeps playing meanwhile).
    virtual void pauseMs(int milliseconds) = 0;
    // Lets time pass until a media player may have news (a new position or state), without
    // processing window events: a wait that reads a player in a loop calls it between reads.
    // By default a millisecond; the real backend sleeps until mpv tells of news.
    virtual void waitForPlayers() { pauseMs(1); }

    // Whether the user asked to leave the running game for the main menu (the desktop's Esc
    // while a screen is paused): the screen has been closed and the runner opens the menu
    // instead of what it named. Taking the request clears it.
    virtual bool takeMenuRequest() { return false; }

    // Where high scores are kept between runs: the files that the games name, unless a backend
    // keeps them elsewhere (the simulated one can keep them in memory).
    virtual HighScoreStore& highScores() { return fileHighScores(); }

private:
    std::function<bool()> joystickCloses_;
};

}  // namespace tarvo::platform
