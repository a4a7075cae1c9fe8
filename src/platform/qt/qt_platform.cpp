#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_key_state.h"
#include "platform/qt/qt_stage.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/sdl_joystick.h"

namespace tarvo::qt {
namespace {
// Waits for events never last longer than this, so that a loop always gets its next pass.
constexpr int kWakeUpMs = 50;
// How often an open message box reads the joystick's button 1, and a pause the pad.
constexpr int kPadPollMs = 10;
}  // namespace

QtPlatform::QtPlatform(QApplication& app) :
    app_(app), keys_(std::make_unique<QtKeyState>(app)), joystick_(std::make_unique<SdlJoystick>()),
    pause_(*keys_, *joystick_,
           platform::PauseHooks{
               .canPause = [this] { return stage_ && stage_->page() && stage_->page()->hasMediaPlayer(); },
               .hold =
                   [this](bool paused) {
                       if (!stage_) return;
                       if (QtWindow* page = stage_->page()) page->setFrozen(paused);
                       stage_->showPaused(paused);
                   },
               .closeScreen =
                   [this] {
                       if (QtWindow* page = stage_ ? stage_->page() : nullptr)
                           runHandler([page] { page->close(); });
                   },
               .padChosen = [this] { return joystickChosen(); },
               .clock = [this] { return clock_.elapsed(); },
           }) {
    clock_.start();
    wakeUp_.setInterval(kWakeUpMs);
    wakeUp_.start();
}

QtPlatform::~QtPlatform() = default;

std::unique_ptr<platform::Window> QtPlatform::createWindow(const std::string& name) {
    return createQtWindow(name);
}

std::unique_ptr<QtWindow> QtPlatform::createQtWindow(const std::string& name) {
    if (name == "frmMainMenu") return std::make_unique<QtWindow>(*this, name);
    return std::make_unique<QtWindow>(*this, name, &stage());
}

Stage& QtPlatform::stage() {
    if (!stage_) {
        stage_ = std::make_unique<Stage>(StageKeys{
            .togglePause = [this] { pause_.toggle(); },
            .isPaused = [this] { return pause_.isPaused(); },
            .leave = [this] { pause_.leave(); },
            .changeVolume = [this](int step) { changeVolume(step); },
        });
        stage_->onCloseBox = [this] {
            if (QtWindow* page = stage_->page()) runHandler([page] { page->close(); });
        };
    }
    return *stage_;
}

void QtPlatform::ownWindowShown() {
    if (stage_) stage_->hide();
}

void QtPlatform::pageGone(QtWindow& page) {
    if (!stage_ || stage_->page() != &page) return;
    pause_.resume();
    stage_->withdraw(page);
}

void QtPlatform::changeVolume(int step) {
    volume_ = std::clamp(volume_ + step, 0, 100);
    if (!stage_) return;
    if (QtWindow* page = stage_->page()) page->setVolume(volume_);
    stage_->showVolume(volume_);
}

void QtPlatform::setVolume(int percent) { volume_ = std::clamp(percent, 0, 100); }

void QtPlatform::authorReport(const std::string& line) { std::cerr << line << '\n'; }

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
    QWidget* over = QApplication::activeWindow();
    if (!over && stage_ && stage_->isVisible()) over = stage_.get();
    QMessageBox box(QMessageBox::NoIcon, shownText(title), lines.join(QLatin1Char('\n')), QMessageBox::Ok, over);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // no icon anywhere on the box
    // The box runs a loop of its own: the joystick is read from a timer inside it.
    platform::OkButtonWatch ok;
    QTimer okButton;
    if (joystickChosen()) {
        QObject::connect(&okButton, &QTimer::timeout, &box, [&] {
            if (ok.closes(*joystick_)) box.button(QMessageBox::Ok)->click();
        });
        okButton.start(kPadPollMs);
    }
    box.exec();
}

void QtPlatform::processEvents() {
    rethrowHeld();
    // Waiting (rather than returning at once) keeps an idle poll loop off the processor; the
    // wake-up timer bounds the wait.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    pause_.watchPad();
    waitOutPause();
    rethrowHeld();
}

void QtPlatform::waitOutPause() {
    if (!pause_.isPaused()) return;
    // A pause holds the screen's loop here, as a modal box would, until it ends.
    QTimer pad;
    QObject::connect(&pad, &QTimer::timeout, [this] { pause_.watchPad(); });
    pad.start(kPadPollMs);
    while (pause_.isPaused()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

platform::KeyState& QtPlatform::keys() { return pause_.keys(); }
platform::Joystick& QtPlatform::joystick() { return pause_.joystick(); }

std::int64_t QtPlatform::nowMs() { return pause_.gameTime(); }

void QtPlatform::pauseMs(int milliseconds) {
    // The stage's own events go on (P, Esc while paused, F11, the volume, the close box); the
    // screens' timers do not.
    ++ticksHeld_;
    struct Release {
        int& count;
        ~Release() { --count; }
    } release{ticksHeld_};
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    pause_.watchPad();
    waitOutPause();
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
