// The real desktop: Qt Widgets windows, libmpv video, keys from Qt's events, joystick 0 from SDL2.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

#include "platform/platform.h"
#include "platform/qt/mpv_player.h"

class QApplication;

namespace tarvo::qt {

class QtKeyState;
class QtWindow;
class SdlJoystick;
class Stage;

// Joystick 0 as the screens see it: nothing held while paused, and a button or stick end held
// when the pause ends counts again only after it has been let go.
class PausableJoystick : public platform::Joystick {
public:
    explicit PausableJoystick(platform::Joystick& real) : real_(real) {}
    std::uint32_t joyGetPos(unsigned id, platform::JOYINFO* info) override;
    std::uint32_t joyGetDevCapsA(unsigned id, platform::JOYCAPSA* caps, unsigned size) override;
    void setPaused(bool paused);

private:
    platform::Joystick& real_;
    bool paused_ = false;
    bool blockOnNextRead_ = false;
    std::uint32_t blockedButtons_ = 0;
    bool blockedX_ = false, blockedY_ = false;
    std::uint32_t blockedXAt_ = 0, blockedYAt_ = 0;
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
    std::int64_t nowMs() override;
    void pauseMs(int milliseconds) override;
    bool takeMenuRequest() override;
    HighScoreStore& highScores() override { return highScores_ ? *highScores_ : fileHighScores(); }
    // Where high scores are kept from now on (by default the files that the games name); the
    // store outlives the platform.
    void keepHighScoresIn(HighScoreStore& store) { highScores_ = &store; }

    // Every window but the main menu is a page on the one stage; the menu, a small launcher,
    // is a window of its own, and the stage is hidden while it shows.
    std::unique_ptr<QtWindow> createQtWindow(const std::string& name);
    Stage& stage();
    void ownWindowShown();
    // A page was hidden, closed or destroyed.
    void pageGone(QtWindow& page);

    // The pause of the screen on the stage: its timers and players stand still, no key or
    // joystick input reads as held, and processEvents() returns only once it is over.
    void setPaused(bool paused);
    bool isPaused() const { return paused_; }
    // Closes the screen on the stage; the runner then opens the main menu.
    void leaveToMenu();
    // 0 to 100, for every player from now on.
    int volume() const { return volume_; }
    void changeVolume(int step);
    // The level from the next player on, without showing it (the level the program starts with).
    void setVolume(int percent);

    // Runs a handler that Qt's event processing called. An exception must not unwind through
    // Qt, so the first one is held and rethrown when processEvents() returns to the caller.
    void runHandler(const std::function<void()>& handler);

    // The options of every media player that a window adds (benchmarks choose the output).
    MpvOptions mediaOptions;

private:
    void rethrowHeld();

    QApplication& app_;
    std::unique_ptr<QtKeyState> keys_;
    std::unique_ptr<SdlJoystick> joystick_;
    PausableJoystick pausable_;
    std::unique_ptr<Stage> stage_;
    bool paused_ = false;
    bool menuRequested_ = false;
    int volume_ = 50;
    HighScoreStore* highScores_ = nullptr;
    QTimer wakeUp_;  // bounds every wait for events
    QElapsedTimer clock_;
    std::exception_ptr held_;
};

}  // namespace tarvo::qt
