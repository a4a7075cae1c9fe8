/*
 * Starts Qt for the test program and gives the tests ways to read and drive real windows. A gtest
 * environment, registered during static initialisation, owns the QApplication, so app() is usable
 * only between its SetUp and TearDown. numberedVideo() and shownFrame() are the two ends of one
 * code: the first draws a frame's number as a row of black and white blocks, the second reads it
 * back from the screen, and both take the layout from kBits and kBlock.
 */
#include "qt_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QTimer>
#include <clocale>
#include <filesystem>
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
        // Must come before the QApplication, which picks its platform plugin while it is
        // constructed.
        if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        app_ = std::make_unique<QApplication>(argc_, argv_);
        // Must follow the QApplication: on Unix its constructor sets the locale from the user's
        // environment and would undo this.
        std::setlocale(LC_NUMERIC, "C");  // mpv needs C number formatting
    }
    void TearDown() override { app_.reset(); }
    QApplication& app() { return *app_; }

private:
    // QApplication keeps references to argc and argv, so they are members, declared before app_
    // and thus destroyed after it.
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

namespace {
// Eight blocks of 40 pixels fill the 320-pixel width and count to 255, enough for the 200 frames
// of 8 s at 25 fps.
constexpr int kBits = 8, kBlock = 40;
}  // namespace

std::string numberedVideo(const std::filesystem::path& folder, const std::string& name, const std::string& codec) {
    std::string filters = "drawbox=x=0:y=0:w=320:h=" + std::to_string(kBlock) + ":color=black:t=fill";
    // The lowest bit is leftmost. Frame 5 has bits 0 and 2 set, so the blocks at x=0 and x=80 turn
    // white.
    for (int bit = 0; bit < kBits; ++bit)
        filters += ",drawbox=x=" + std::to_string(bit * kBlock) + ":y=0:w=" + std::to_string(kBlock) + ":h=" +
                   std::to_string(kBlock) + ":color=white:t=fill:enable='mod(floor(n/" + std::to_string(1 << bit) +
                   "),2)'";
    const std::filesystem::path file = folder / name;
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=" +
                                std::to_string(kNumberedFps) + " -t 8 -vf \"" + filters + "\" -an " + codec + " '" +
                                file.string() + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "ffmpeg failed: " << command;
    return file.string();
}

int shownFrame(QWidget& area) {
    const QPoint origin = area.mapToGlobal(QPoint(0, 0));
    const QImage band = area.screen()->grabWindow(0, origin.x(), origin.y(), 320, kBlock).toImage();
    if (band.isNull()) return -1;
    int frame = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        // Samples the middle of a block, away from edges blurred by encoding. The picture must be
        // unscaled and start at the area's corner.
        const int gray = qGray(band.pixel(bit * kBlock + kBlock / 2, kBlock / 2));
        if (gray > 64 && gray < 192) return -1;
        if (gray >= 192) frame |= 1 << bit;
    }
    return frame;
}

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
    // With an empty event mask X delivers the event to the client that created the window; Qt acts
    // on it once events are processed.
    XSendEvent(display, window.winId(), False, NoEventMask, &event);
    XFlush(display);
}

struct Watchdog::Timer {
    QTimer timer;
};

// The timer fires only while this thread's event loop runs.
Watchdog::Watchdog(int ms) : timer_(new Timer) {
    timer_->timer.setSingleShot(true);
    QObject::connect(&timer_->timer, &QTimer::timeout, [this] {
        timedOut_ = true;
        QApplication::closeAllWindows();
    });
    timer_->timer.start(ms);
}

// Deleting the timer cancels a pending shot, whose lambda holds this.
Watchdog::~Watchdog() { delete timer_; }

}  // namespace tarvo::qt::test
