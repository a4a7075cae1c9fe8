#include "platform/qt/qt_platform.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QScreen>
#include <QSpacerItem>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

#include "platform/qt/message_box.h"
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
// How soon the next pass comes while the screens read the joystick: SDL tells no change by
// itself, so a press is seen this long after it at most, as a key's event is at once.
constexpr int kJoystickPollMs = 1;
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
    joystickPoll_.setTimerType(Qt::PreciseTimer);
    joystickPoll_.setSingleShot(true);
    joystickPoll_.setInterval(kJoystickPollMs);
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
            .away = [this] { pause_.pauseNow(); },
            .padChosen = [this] { return joystickChosen(); },
            .toggleCaptions =
                [this] {
                    toggleCaptions();
                    stage_->refreshCaptions();
                },
            .noMenu = [this] { return noMenu_; },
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

void QtPlatform::screenShown() { keys_->forgetShortPresses(); }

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
    QWidget* over = QApplication::activeWindow();
    if (!over && stage_ && stage_->isVisible()) over = stage_.get();
    // Each line is cut for display like a label: a box quotes the lines of a game's files.
    QMessageBox box(QMessageBox::NoIcon, shownText(title), shownLines(text), QMessageBox::Ok, over);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setIcon(QIcon());  // no icon anywhere on the box
    fitBoxToStage(box, title);
    // The box runs a loop of its own: the joystick is read from a timer inside it.
    platform::OkButtonWatch ok;
    QTimer okButton;
    if (joystickChosen()) {
        QObject::connect(&okButton, &QTimer::timeout, &box, [&] {
            if (ok.closes(*joystick_)) box.button(QMessageBox::Ok)->click();
        });
        okButton.start(kPadPollMs);
    }
    BoxExits exits;
    if (stage_ && stage_->page()) {
        exits.stage = stage_.get();
        exits.togglePause = [this] { pause_.toggle(); };
        exits.isPaused = [this] { return pause_.isPaused(); };
        exits.leave = [this] { pause_.leave(); };
        exits.closeScreen = stage_->onCloseBox;
    }
    execMessageBox(box, exits);
    keys_->forgetShortPresses();  // a key that closed the box is nobody's input
}

double QtPlatform::boxScale() const {
    if (stage_ && stage_->page()) return stage_->scale();
    // The menu's boxes: as the stage shows its screens, or would at its first size.
    if (stage_ && stage_->placement()) return stage_->scale();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    return static_cast<double>(Stage::firstSize(screen->availableGeometry().size()).width()) / Stage::frameSize().width();
}

void QtPlatform::fitBoxToStage(QMessageBox& box, const std::string& title) const {
    // The text no smaller than the score line of the game screen (9.75 points at the stage's
    // scale), and the box wide enough for its whole title beside the title bar's buttons.
    QFont font = box.font();
    const double points = 9.75 * boxScale();
    if (font.pointSizeF() > 0 && points > font.pointSizeF()) font.setPointSizeF(points);
    box.setFont(font);
    constexpr int kTitleBarButtons = 160;
    const int titleWidth = QFontMetrics(QApplication::font()).horizontalAdvance(shownText(title)) + kTitleBarButtons;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

void QtPlatform::processEvents() {
    rethrowHeld();
    // The last pass has seen the keys pressed and let go before it.
    keys_->forgetShortPresses();
    // Only a loop that reads the joystick polls it.
    if (joystickRead_.takeRead()) joystickPoll_.start();
    // Waiting (rather than returning at once) keeps an idle poll loop off the processor; mpv's
    // news, input and the timers end the wait, and the wake-up timer bounds it.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    pause_.watchPad();
    waitOutPause();
    keys_->eventsProcessed();
    rethrowHeld();
    runTimersAfterEvents();
    rethrowHeld();
}

void QtPlatform::removeTimer(QtTimer& timer) {
    timers_.erase(std::remove(timers_.begin(), timers_.end(), &timer), timers_.end());
}

void QtPlatform::runTimersAfterEvents() {
    // A handler may create or end timers: walk a copy, skipping those that have gone.
    const std::vector<QtTimer*> timers = timers_;
    for (QtTimer* timer : timers)
        if (std::find(timers_.begin(), timers_.end(), timer) != timers_.end()) timer->runAfterEvents();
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
platform::Joystick& QtPlatform::joystick() { return joystickRead_; }

std::int64_t QtPlatform::nowMs() { return pause_.gameTime(); }

void QtPlatform::waitInsideTick(const std::function<void()>& wait) {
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
    keys_->eventsProcessed();
    wait();
}

void QtPlatform::pauseMs(int milliseconds) {
    waitInsideTick([milliseconds] {
        if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    });
}

void QtPlatform::waitForPlayers() {
    waitInsideTick([] { MpvPlayer::waitForNews(kWakeUpMs); });
}

void QtPlatform::runHandler(const std::function<void()>& handler) {
    if (!handler) return;
    try {
        handler();
    } catch (...) {
        held_.push_back(std::current_exception());
    }
}

void QtPlatform::rethrowHeld() {
    // One failure a return, in the order they came; the others wait for the next returns.
    if (held_.empty()) return;
    const std::exception_ptr first = held_.front();
    held_.erase(held_.begin());
    std::rethrow_exception(first);
}

}  // namespace tarvo::qt
