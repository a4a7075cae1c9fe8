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
// How often an open message box reads the joystick's button 1.
constexpr int kOkButtonPollMs = 10;
}  // namespace

QtPlatform::QtPlatform(QApplication& app) :
    app_(app), keys_(std::make_unique<QtKeyState>(app)), joystick_(std::make_unique<SdlJoystick>()),
    pausable_(*joystick_) {
    wakeUp_.setInterval(kWakeUpMs);
    wakeUp_.start();
    clock_.start();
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
            .togglePause =
                [this] {
                    const QtWindow* page = stage_->page();
                    // Only a screen that plays video pauses.
                    if (paused_ || (page && page->hasMediaPlayer())) setPaused(!paused_);
                },
            .isPaused = [this] { return paused_; },
            .leave = [this] { leaveToMenu(); },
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
    setPaused(false);
    stage_->withdraw(page);
}

void QtPlatform::setPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    keys_->setPaused(paused);
    pausable_.setPaused(paused);
    if (!stage_) return;
    if (QtWindow* page = stage_->page()) page->setPaused(paused);
    stage_->showPaused(paused);
}

void QtPlatform::leaveToMenu() {
    if (!stage_ || !stage_->page()) return;
    menuRequested_ = true;
    QtWindow* page = stage_->page();
    runHandler([page] { page->close(); });  // its timers and players end before the pause does
    setPaused(false);
}

bool QtPlatform::takeMenuRequest() { return std::exchange(menuRequested_, false); }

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
    if (joystickClosesMessages()) {
        QObject::connect(&okButton, &QTimer::timeout, &box, [&] {
            if (ok.closes(*joystick_)) box.button(QMessageBox::Ok)->click();
        });
        okButton.start(kOkButtonPollMs);
    }
    box.exec();
}

void QtPlatform::processEvents() {
    rethrowHeld();
    // Waiting (rather than returning at once) keeps an idle poll loop off the processor; the
    // wake-up timer bounds the wait.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // A pause holds the screen's loop here, as a modal box would, until it ends.
    while (paused_) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    rethrowHeld();
}

platform::KeyState& QtPlatform::keys() { return *keys_; }
platform::Joystick& QtPlatform::joystick() { return pausable_; }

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

std::uint32_t PausableJoystick::joyGetDevCapsA(unsigned id, platform::JOYCAPSA* caps, unsigned size) {
    return real_.joyGetDevCapsA(id, caps, size);
}

void PausableJoystick::setPaused(bool paused) {
    paused_ = paused;
    if (!paused) blockOnNextRead_ = true;
}

std::uint32_t PausableJoystick::joyGetPos(unsigned id, platform::JOYINFO* info) {
    const std::uint32_t result = real_.joyGetPos(id, info);
    if (result != platform::JOYERR_NOERROR || !info) return result;
    if (!paused_ && !blockOnNextRead_ && blockedButtons_ == 0 && !blockedX_ && !blockedY_) return result;
    platform::JOYCAPSA caps;
    real_.joyGetDevCapsA(id, &caps, sizeof caps);
    const auto atEnd = [](std::uint32_t value, std::uint32_t max) { return value == 0 || value == max; };
    if (blockOnNextRead_) {
        blockOnNextRead_ = false;
        blockedButtons_ = info->wButtons & 0xF;
        blockedX_ = atEnd(info->wXpos, caps.wXmax);
        blockedY_ = atEnd(info->wYpos, caps.wYmax);
        blockedXAt_ = info->wXpos;
        blockedYAt_ = info->wYpos;
    }
    if (paused_) {
        info->wButtons = 0;
        info->wXpos = caps.wXmax / 2;
        info->wYpos = caps.wYmax / 2;
        return result;
    }
    blockedButtons_ &= info->wButtons;  // a button let go counts again
    info->wButtons &= ~blockedButtons_;
    if (blockedX_ && info->wXpos != blockedXAt_) blockedX_ = false;
    if (blockedY_ && info->wYpos != blockedYAt_) blockedY_ = false;
    if (blockedX_) info->wXpos = caps.wXmax / 2;
    if (blockedY_) info->wYpos = caps.wYmax / 2;
    return result;
}

}  // namespace tarvo::qt
