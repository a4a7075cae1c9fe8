#include "qt_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <qguiapplication_platform.h>
#include <QWidget>

// Xlib last: its macros (KeyPress, None, ...) clash with Qt's names.
#include <X11/Xlib.h>

namespace tarvo::qt::test {
namespace {

// Creates the test program's one QApplication before the first test and ends it after the
// last, as the program itself does around its screens.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        std::setlocale(LC_NUMERIC, "C");  // mpv needs C number formatting
    }
    void TearDown() override { app_.reset(); }
    QApplication& app() { return *app_; }

private:
    int argc_ = 1;
    char name_[8] = "test_qt";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

QtEnvironment* environment() {
    static QtEnvironment* const env =
        static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));
    return env;
}
// Registers the environment when the program starts, before the tests run.
[[maybe_unused]] const QtEnvironment* const registered = environment();

}  // namespace

QApplication& app() { return environment()->app(); }

bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

void clickCloseBox(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    Display* display = x11->display();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window.winId();
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window.winId(), False, NoEventMask, &event);
    XFlush(display);
}

struct Watchdog::Timer {
    QTimer timer;
};

Watchdog::Watchdog(int ms) : timer_(new Timer) {
    timer_->timer.setSingleShot(true);
    QObject::connect(&timer_->timer, &QTimer::timeout, [this] {
        timedOut_ = true;
        QApplication::closeAllWindows();
    });
    timer_->timer.start(ms);
}

Watchdog::~Watchdog() { delete timer_; }

}  // namespace tarvo::qt::test
