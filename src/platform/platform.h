// What the core needs of the desktop: windows, modal message boxes, event processing, keys,
// joystick 0 and a clock. Two backends provide it: the real one (Qt, libmpv, SDL2) and a
// simulated one with a virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/high_score.h"
#include "platform/input.h"
#include "platform/media_player.h"
#include "platform/pause.h"
#include "platform/window.h"

namespace tarvo::platform {

class Platform {
public:
    virtual ~Platform() = default;

    virtual std::unique_ptr<Window> createWindow(const std::string& name) = 0;

    // A modal box with an OK button only and no icon; returns when the user has closed it. While
    // joystickChosen() holds, joystick 0's button 1 closes it too (OkButtonWatch).
    virtual void messageBox(const std::string& text, const std::string& title) = 0;

    // One line for the game's author about a fault of the game's files that the player met
    // while playing ("scene1.txt:12: ..."). The real backend writes it to the standard error.
    virtual void authorReport(const std::string& line) = 0;

    // The player's choice of the joystick, asked as each box opens and by the pause: the program
    // answers from its GameState.
    void setJoystickChosen(std::function<bool()> ask) { joystickChosen_ = std::move(ask); }
    bool joystickChosen() const { return joystickChosen_ && joystickChosen_(); }

    // One processing of pending window events: timer ticks, repaints, input, clicks. The real
    // backend waits for the next event or timer rather than spinning, so an idle loop does not
    // burn a core; a key press is still seen by the next pass.
    virtual void processEvents() = 0;

    // The keyboard and joystick 0 as the screens read them: through the pause (pause.h).
    virtual KeyState& keys() = 0;
    virtual Joystick& joystick() = 0;

    // The one owner of the paused state (pause.h).
    virtual Pause& pause() = 0;

    // A monotonic clock in milliseconds (virtual in the simulated backend) that stands still
    // while the game is paused.
    virtual std::int64_t nowMs() = 0;
    // Lets a little time pass while a screen waits inside a tick (a "play" action, a movie's
    // opening): no timer fires and no poll pass runs, but the stage's own keys and the close
    // box are handled, and a pause holds the wait until it ends. The picture plays meanwhile.
    virtual void pauseMs(int milliseconds) = 0;
    // The same wait, until a media player may have news (a new position or state): a wait that
    // reads a player in a loop calls it between reads. By default a millisecond; the real
    // backend sleeps until mpv tells of news.
    virtual void waitForPlayers() { pauseMs(1); }

    // Whether the user asked to leave the running game for the main menu (Esc while a screen is
    // paused): the screen has been closed and the runner opens the menu instead of what it
    // named. Taking the request clears it.
    bool takeMenuRequest() { return pause().takeMenuRequest(); }

    // Where high scores are kept between runs: the files that the games name, unless a backend
    // keeps them elsewhere (the simulated one can keep them in memory).
    virtual HighScoreStore& highScores() { return fileHighScores(); }

    // Captions (Window::setCaptions): shown unless the player turned them off (C on the
    // desktop); the languages, most wanted first, whose caption files are looked for.
    bool captionsShown() const { return captionsShown_; }
    void setCaptionsShown(bool shown) { captionsShown_ = shown; }
    void toggleCaptions() { captionsShown_ = !captionsShown_; }
    std::vector<std::string> captionLanguages;

    // The show-moves assist's cue for a row of the input codes (0 to 7): a short sound of its
    // own for each move, so that a player who cannot see the prompt hears which move it is. A
    // desktop without sound plays nothing.
    virtual void playCue(int row) { (void)row; }

private:
    std::function<bool()> joystickChosen_;
    bool captionsShown_ = true;
};

}  // namespace tarvo::platform
