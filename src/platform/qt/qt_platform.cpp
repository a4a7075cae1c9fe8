#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <chrono>
#include <thread>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_key_state.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/sdl_joystick.h"

namespace tarvo::qt {
namespace {
// Waits for events never last longer than this, so that a loop always gets its next pass.
constexpr int kWakeUpMs = 50;
}  // namespace

QtPlatform::QtPlatform(QApplication& app) :
    app_(app), keys_(std::make_unique<QtKeyState>(app)), joystick_(std::make_unique<SdlJoystick>()) {
    wakeUp_.setInterval(kWakeUpMs);
    wakeUp_.start();
    clock_.start();
}

QtPlatform::~QtPlatform() = default;

std::unique_ptr<platform::Window> QtPlatform::createWindow(const std::string& name) {
    return std::make_unique<QtWindow>(*this, name);
}

void QtPlatform::messageBox(const std::string& text, const std::string& title) {
    // Each line is cut for display like a label: a box quotes the lines of a game's files.
    QStringList lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        std::size_t stop = end > from && text[end - 1] == '\r' ? end - 1 : end;
        lines << shownText(text.substr(from, stop - from));
        from = end + 1;
    }
    QMessageBox box(QMessageBox::NoIcon, shownText(title), lines.join(QLatin1Char('\n')), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // no icon anywhere on the box
    box.exec();
}

void QtPlatform::processEvents() {
    rethrowHeld();
    // Waiting (rather than returning at once) keeps an idle poll loop off the processor; the
    // wake-up timer bounds the wait.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    rethrowHeld();
}

platform::KeyState& QtPlatform::keys() { return *keys_; }
platform::Joystick& QtPlatform::joystick() { return *joystick_; }

std::int64_t QtPlatform::nowMs() { return clock_.elapsed(); }

void QtPlatform::pauseMs(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void QtPlatform::runHandler(const std::function<void()>& handler) {
    if (!handler) return;
    try {
        handler();
    } catch (...) {
        if (!held_) held_ = std::current_exception();
    }
}

void QtPlatform::rethrowHeld() {
    if (held_) std::rethrow_exception(std::exchange(held_, nullptr));
}

}  // namespace tarvo::qt
