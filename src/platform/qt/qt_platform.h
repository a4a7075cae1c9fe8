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
class SdlJoystick;

class QtPlatform : public platform::Platform {
public:
    // Takes an application that already exists and outlives the platform.
    explicit QtPlatform(QApplication& app);
    ~QtPlatform() override;
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    std::unique_ptr<platform::Window> createWindow(const std::string& name) override;
    void messageBox(const std::string& text, const std::string& title) override;
    void processEvents() override;
    platform::KeyState& keys() override;
    platform::Joystick& joystick() override;
    std::int64_t nowMs() override;
    void pauseMs(int milliseconds) override;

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
    QTimer wakeUp_;  // bounds every wait for events
    QElapsedTimer clock_;
    std::exception_ptr held_;
};

}  // namespace tarvo::qt
