// The real desktop: Qt Widgets windows, libmpv video, keys from Qt's events, joystick 0 from SDL2.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/mpv_player.h"
#include "platform/qt/sdl_cues.h"

class QApplication;

class QMessageBox;

namespace tarvo::qt {

class QtKeyState;
class QtTimer;
class QtWindow;
class SdlJoystick;
class Stage;

// The joystick as the screens read it, telling whether they did.
class ReadJoystick : public platform::Joystick {
public:
    explicit ReadJoystick(platform::Joystick& inner) : inner_(inner) {}
    std::uint32_t joyGetPos(unsigned id, platform::JOYINFO* info) override {
        read_ = true;
        return inner_.joyGetPos(id, info);
    }
    std::uint32_t joyGetDevCapsA(unsigned id, platform::JOYCAPSA* caps, unsigned size) override {
        return inner_.joyGetDevCapsA(id, caps, size);
    }
    // Whether the screens read it since the last call.
    bool takeRead() { return std::exchange(read_, false); }

private:
    platform::Joystick& inner_;
    bool read_ = false;
};

class QtPlatform : public platform::Platform {
public:
    // Takes an application that already exists and outlives the platform.
    explicit QtPlatform(QApplication& app);
    ~QtPlatform() override;
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    std::unique_ptr<platform::Window> createWindow(const std::string& name) override;
    void messageBox(const std::string& text, const std::string& title) override;
    void authorReport(const std::string& line) override;
    void processEvents() override;
    platform::KeyState& keys() override;
    platform::Joystick& joystick() override;
    platform::Pause& pause() override { return pause_; }
    std::int64_t nowMs() override;
    void pauseMs(int milliseconds) override;
    void waitForPlayers() override;
    HighScoreStore& highScores() override { return highScores_ ? *highScores_ : fileHighScores(); }
    void playCue(int row) override { cues_.play(row); }
    // Where high scores are kept from now on (by default the files that the games name); the
    // store outlives the platform.
    void keepHighScoresIn(HighScoreStore& store) { highScores_ = &store; }
    // A game given on the command line has no menu: what would go to it ends the program, and
    // the texts that name Esc say so.
    void setNoMenu(bool noMenu) { noMenu_ = noMenu; }

    // Every window but the main menu is a page on the one stage; the menu, a small launcher,
    // is a window of its own, and the stage is hidden while it shows.
    std::unique_ptr<QtWindow> createQtWindow(const std::string& name);
    Stage& stage();
    void ownWindowShown();
    // A screen shows: a key pressed and let go before it (during the segment of the screen
    // before, say) was that screen's, and is no press on this one. A key still held counts.
    void screenShown();
    // A page was hidden, closed or destroyed.
    void pageGone(QtWindow& page);

    // Whether the timers of the screens are held: a screen waits inside a tick (pauseMs), so
    // a timer that falls due meanwhile is not run.
    bool ticksHeld() const { return ticksHeld_ > 0; }
    // 0 to 100, for every player from now on.
    int volume() const { return volume_; }
    void changeVolume(int step);
    // The level from the next player on, without showing it (the level the program starts with).
    void setVolume(int percent);

    // Every timer of the windows; those that follow events run after each processEvents().
    void addTimer(QtTimer& timer) { timers_.push_back(&timer); }
    void removeTimer(QtTimer& timer);

    // Runs a handler that Qt's event processing called. An exception must not unwind through
    // Qt, so each one is held and rethrown when processEvents() returns to the caller: the
    // first at the first return, the next at the next, none lost.
    void runHandler(const std::function<void()>& handler);

    // The options of every media player that a window adds (benchmarks choose the output).
    MpvOptions mediaOptions;

    // The scale of a message box's text: the stage's (or that of its first size, before it has
    // shown a screen).
    double boxScale() const;

private:
    void fitBoxToStage(QMessageBox& box, const std::string& title) const;
    void rethrowHeld();
    // The pause holds the caller here, reading the pad, until it is over.
    void waitOutPause();
    // A wait inside a tick: the timers are held, the stage's events handled, then wait() runs.
    void waitInsideTick(const std::function<void()>& wait);
    void runTimersAfterEvents();

    QApplication& app_;
    std::unique_ptr<QtKeyState> keys_;
    std::unique_ptr<SdlJoystick> joystick_;
    SdlCues cues_;
    QElapsedTimer clock_;
    platform::Pause pause_;
    ReadJoystick joystickRead_{pause_.joystick()};
    std::unique_ptr<Stage> stage_;
    int ticksHeld_ = 0;
    int volume_ = 50;
    HighScoreStore* highScores_ = nullptr;
    bool noMenu_ = false;
    QTimer wakeUp_;  // bounds every wait for events
    QTimer joystickPoll_;  // ends the next wait soon while the screens read the joystick
    std::vector<QtTimer*> timers_;
    std::vector<std::exception_ptr> held_;  // every failure of the handlers, in order
};

}  // namespace tarvo::qt
