// Real key presses (the X server's test extension, as a keyboard gives them) on a fullscreen
// stage with the pointer resting on the picture: a key reads as let go once the keyboard has let
// it go, also when its release never reaches the program (as when it goes to a native window
// inside the stage that is on its way out), while a key event that a program sends, which the
// keyboard knows nothing of, still counts as the event says.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_stage.h"
#include "platform/qt/qt_window.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

using platform::Rect;

bool xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

bool held(QtPlatform& platform, int vk) { return platform::isKeyHeld(platform.keys().GetKeyState(vk)); }

// Takes every key release out before anyone in the program sees it.
class ReleaseThief : public QObject {
public:
    ReleaseThief() { qApp->installEventFilter(this); }
    ~ReleaseThief() override { qApp->removeEventFilter(this); }
    int taken = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyRelease) return false;
        ++taken;
        return true;
    }
};

TEST(PictureKeys, AKeyLetGoOnTheKeyboardReadsAsLetGoThoughItsReleaseNeverCame) {
    if (!onX11() || !xdotool("version")) GTEST_SKIP() << "needs an X display and xdotool";
    QtPlatform platform(app());
    auto screen = platform.createWindow("frmShowMovie");
    screen->setInnerSize(6750, 5295);
    screen->addMediaPlayer("media", Rect{360, 375, 5655, 4545})->setURL(testVideo());
    screen->show();
    platform.stage().toggleFullScreen();
    const QPoint centre = platform.stage().geometry().center();
    ASSERT_TRUE(xdotool("mousemove " + std::to_string(centre.x()) + " " + std::to_string(centre.y())));
    ASSERT_TRUE(waitUntil(platform, [&] { return static_cast<QtWindow&>(*screen).hasDrawn(); }, 10'000));

    for (const char* key : {"2", "space"}) {
        SCOPED_TRACE(key);
        const int vk = std::string(key) == "2" ? platform::VK_2 : platform::VK_SPACE;
        ASSERT_TRUE(xdotool(std::string("keydown ") + key));
        ASSERT_TRUE(waitUntil(platform, [&] { return held(platform, vk); }, 5000)) << "no press came";
        ReleaseThief thief;
        ASSERT_TRUE(xdotool(std::string("keyup ") + key));
        EXPECT_TRUE(waitUntil(platform, [&] { return !held(platform, vk); }, 3000)) << "reads as held for good";
        EXPECT_GT(thief.taken, 0) << "the release was not even sent";
    }

    // A press that a program sends lasts until its own release.
    QCoreApplication::postEvent(&platform.stage(), new QKeyEvent(QEvent::KeyPress, Qt::Key_V, Qt::NoModifier));
    ASSERT_TRUE(waitUntil(platform, [&] { return held(platform, platform::VK_V); }, 3000));
    for (int i = 0; i < 5; ++i) platform.processEvents();
    EXPECT_TRUE(held(platform, platform::VK_V));
    QCoreApplication::postEvent(&platform.stage(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_V, Qt::NoModifier));
    EXPECT_TRUE(waitUntil(platform, [&] { return !held(platform, platform::VK_V); }, 3000));
}

}  // namespace
}  // namespace tarvo::qt::test
