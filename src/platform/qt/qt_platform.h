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

    // Whether the timers of the screens are held: a screen waits inside a tick (pauseMs), so
    // a timer that falls due meanwhile is not run.
    bool ticksHeld() const { return ticksHeld_ > 0; }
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
    // The pause holds the caller here, reading the pad, until it is over.
    void waitOutPause();

    QApplication& app_;
    std::unique_ptr<QtKeyState> keys_;
    std::unique_ptr<SdlJoystick> joystick_;
    QElapsedTimer clock_;
    platform::Pause pause_;
    std::unique_ptr<Stage> stage_;
    int ticksHeld_ = 0;
    int volume_ = 50;
    HighScoreStore* highScores_ = nullptr;
    QTimer wakeUp_;  // bounds every wait for events
    std::exception_ptr held_;
};

}  // namespace tarvo::qt
