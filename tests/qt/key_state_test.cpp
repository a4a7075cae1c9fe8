// Key states from real Qt key events, delivered through the application as the toolkit does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "platform/qt/qt_platform.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

using namespace platform;

constexpr std::int16_t kReleased = 0, kReleasedToggled = 1, kHeld = -128, kHeldToggled = -127;

class QtKeyStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent_.resize(100, 100);
        child_ = new QWidget(&parent_);
        child_->setFocusPolicy(Qt::StrongFocus);
    }
    // A key event as Qt delivers it: to the focus widget, and on to its parent when unhandled.
    void send(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              bool autoRepeat = false, const QString& text = {}) {
        for (QWidget* target : {child_, static_cast<QWidget*>(&parent_)}) {
            QKeyEvent event(type, key, modifiers, text, autoRepeat);
            QCoreApplication::sendEvent(target, &event);
        }
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::KeyPress, key, modifiers);
    }
    void release(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::KeyRelease, key, modifiers);
    }
    std::int16_t state(int vk) { return platform_.keys().GetKeyState(vk); }

    QtPlatform platform_{app()};
    QWidget parent_;
    QWidget* child_ = nullptr;
};

TEST_F(QtKeyStateTest, each_key_maps_to_its_virtual_key) {
    const struct {
        int qtKey;
        int vk;
    } keys[] = {{Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE}, {Qt::Key_Left, VK_LEFT},
                {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN},
                {Qt::Key_1, VK_1},           {Qt::Key_2, VK_2},         {Qt::Key_B, VK_B},
                {Qt::Key_M, VK_M},           {Qt::Key_V, VK_V}};
    const int all[] = {VK_ESCAPE, VK_SPACE, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_1, VK_2, VK_B, VK_M, VK_V};
    for (const auto& key : keys) {
        SCOPED_TRACE(key.vk);
        press(key.qtKey);
        for (int vk : all) EXPECT_EQ(state(vk) & 0x1000, vk == key.vk ? 0x1000 : 0) << vk;
        release(key.qtKey);
        EXPECT_EQ(state(key.vk) & 0x1000, 0);
    }
    press(Qt::Key_A);  // read by nobody
    for (int vk : all) EXPECT_EQ(state(vk) & 0x1000, 0);
    release(Qt::Key_A);
}

TEST_F(QtKeyStateTest, the_toggle_flips_at_each_press_seen_once_however_often_delivered) {
    EXPECT_EQ(state(VK_SPACE), kReleased);
    press(Qt::Key_Space);
    EXPECT_EQ(state(VK_SPACE), kHeldToggled);
    release(Qt::Key_Space);
    EXPECT_EQ(state(VK_SPACE), kReleasedToggled);
    press(Qt::Key_Space);
    EXPECT_EQ(state(VK_SPACE), kHeld);
    release(Qt::Key_Space);
    EXPECT_EQ(state(VK_SPACE), kReleased);
    // Shift does not make V another key.
    send(QEvent::KeyPress, Qt::Key_V, Qt::ShiftModifier, false, "V");
    EXPECT_EQ(state(VK_V), kHeldToggled);
    send(QEvent::KeyRelease, Qt::Key_V, Qt::NoModifier, false, "v");
    EXPECT_EQ(state(VK_V), kReleasedToggled);
}

TEST_F(QtKeyStateTest, auto_repeat_neither_releases_nor_toggles) {
    press(Qt::Key_Left);
    ASSERT_EQ(state(VK_LEFT), kHeldToggled);
    for (int i = 0; i < 3; ++i) {  // X11 repeats a held key as release and press pairs
        send(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, true);
        EXPECT_EQ(state(VK_LEFT), kHeldToggled);
        send(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, true);
        EXPECT_EQ(state(VK_LEFT), kHeldToggled);
    }
    release(Qt::Key_Left);
    EXPECT_EQ(state(VK_LEFT), kReleasedToggled);
}

// A press let go before any pass read the keys (both in one processing of events) still
// reads as held, for every read of that pass, until the next processing of events.
TEST_F(QtKeyStateTest, a_press_let_go_before_any_read_is_seen_by_the_next_pass) {
    press(Qt::Key_M);
    release(Qt::Key_M);
    EXPECT_EQ(state(VK_M), kHeldToggled);
    EXPECT_EQ(state(VK_M), kHeldToggled);
    platform_.processEvents();
    EXPECT_EQ(state(VK_M), kReleasedToggled);
    press(Qt::Key_M);
    EXPECT_EQ(state(VK_M), kHeld);
    release(Qt::Key_M);
    EXPECT_EQ(state(VK_M), kReleased) << "a press seen held ends with its release";
}

// A press and its release before a screen shows (during the last miss's "play" segment, with no
// pass to read them) belong to the screen before: the continue screen neither continues nor
// leaves for them. A key still held when it shows is held there.
TEST_F(QtKeyStateTest, a_press_let_go_before_a_screen_shows_is_no_press_on_it) {
    // The game screen shows first: the stage stays up while the screens change inside it.
    const std::unique_ptr<Window> before = platform_.createWindow("frmMain");
    before->show();
    const std::unique_ptr<Window> screen = platform_.createWindow("frmGenericContinue");
    press(Qt::Key_2);
    release(Qt::Key_2);
    press(Qt::Key_Escape);
    release(Qt::Key_Escape);
    press(Qt::Key_1);
    screen->show();
    EXPECT_FALSE(isKeyHeld(state(VK_2)));
    EXPECT_FALSE(isKeyHeld(state(VK_ESCAPE)));
    EXPECT_TRUE(isKeyHeld(state(VK_1))) << "a key held when the screen opens counts";
    release(Qt::Key_1);
    press(Qt::Key_2);
    release(Qt::Key_2);
    EXPECT_TRUE(isKeyHeld(state(VK_2))) << "a press made while it is shown still counts before the next pass";
}

TEST_F(QtKeyStateTest, losing_the_focus_releases_every_key_and_keeps_toggles) {
    for (QEvent::Type loss : {QEvent::ApplicationStateChange, QEvent::ApplicationDeactivate}) {
        SCOPED_TRACE(loss);
        press(Qt::Key_B);
        press(Qt::Key_Up);
        const std::int16_t toggledB = state(VK_B) & 1;
        if (loss == QEvent::ApplicationStateChange) {
            QApplicationStateChangeEvent event(Qt::ApplicationInactive);
            QCoreApplication::sendEvent(&app(), &event);
        } else {
            QEvent event(QEvent::ApplicationDeactivate);
            QCoreApplication::sendEvent(&app(), &event);
        }
        EXPECT_EQ(state(VK_B) & 0x1000, 0);
        EXPECT_EQ(state(VK_UP) & 0x1000, 0);
        EXPECT_EQ(state(VK_B) & 1, toggledB);
        // The release that went elsewhere arrives later, if at all, and changes nothing.
        release(Qt::Key_B);
        release(Qt::Key_Up);
        EXPECT_EQ(state(VK_B) & 1, toggledB);
    }
    QApplicationStateChangeEvent active(Qt::ApplicationActive);
    QCoreApplication::sendEvent(&app(), &active);
    press(Qt::Key_M);
    EXPECT_EQ(state(VK_M) & 0x1000, 0x1000) << "an active application keeps its keys";
    release(Qt::Key_M);
}

TEST_F(QtKeyStateTest, keypad_digits_are_not_the_main_row_but_keypad_arrows_are_arrows) {
    press(Qt::Key_1, Qt::KeypadModifier);
    press(Qt::Key_2, Qt::KeypadModifier);
    EXPECT_EQ(state(VK_1), kReleased);
    EXPECT_EQ(state(VK_2), kReleased);
    release(Qt::Key_1, Qt::KeypadModifier);
    release(Qt::Key_2, Qt::KeypadModifier);
    press(Qt::Key_1);
    EXPECT_EQ(state(VK_1), kHeldToggled);
    release(Qt::Key_1);
    press(Qt::Key_Down, Qt::KeypadModifier);
    EXPECT_EQ(state(VK_DOWN), kHeldToggled);
    release(Qt::Key_Down, Qt::KeypadModifier);
    EXPECT_EQ(state(VK_DOWN), kReleasedToggled);
}

}  // namespace
}  // namespace tarvo::qt::test

namespace tarvo::qt::test {
namespace {

// Real key presses from the X server (XTEST through xdotool) into a focused window. Other
// programs on the same display may take the focus at any time, so a press is tried again
// until the window had the focus throughout.
class X11KeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onX11()) GTEST_SKIP() << "needs an X display";
        if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
        window_.resize(200, 200);
        window_.show();
        if (!focus()) GTEST_SKIP() << "the window did not get the focus";
    }
    bool focus() {
        if (QApplication::activeWindow() == &window_) return true;
        window_.activateWindow();
        return waitUntil(platform_, [&] { return QApplication::activeWindow() == &window_; }, 5000);
    }
    void xdotool(const std::string& args) {
        ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args;
    }
    bool held(int vk) { return platform_.keys().GetKeyState(vk) & 0x1000; }
    bool becomes(int vk, bool wanted, int timeoutMs = 5000) {
        return waitUntil(platform_, [&] { return held(vk) == wanted; }, timeoutMs);
    }
    // Presses until vk reads held, then leaves the keys down.
    bool press(const std::string& down, const std::string& up, int vk) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!focus()) continue;
            xdotool(down);
            if (becomes(vk, true, 1000)) return true;
            xdotool(up);
        }
        return false;
    }

    QtPlatform platform_{app()};
    QWidget window_;
};

TEST_F(X11KeysTest, main_row_keys_count_with_shift_and_keypad_keys_do_not) {
    EXPECT_TRUE(press("keydown 1", "keyup 1", platform::VK_1));
    xdotool("keyup 1");
    EXPECT_TRUE(becomes(platform::VK_1, false));

    // "@" or '"' on the keyboard, but still key 2.
    EXPECT_TRUE(press("keydown shift keydown 2", "keyup 2 keyup shift", platform::VK_2));
    xdotool("keyup 2 keyup shift");
    EXPECT_TRUE(becomes(platform::VK_2, false));

    EXPECT_TRUE(press("keydown KP_1 keydown space", "keyup KP_1 keyup space", platform::VK_SPACE));
    EXPECT_FALSE(held(platform::VK_1)) << "keypad 1 is not key 1";
    xdotool("keyup KP_1 keyup space");
    EXPECT_TRUE(becomes(platform::VK_SPACE, false));
}

}  // namespace
}  // namespace tarvo::qt::test

namespace tarvo::qt::test {
namespace {

// A key let go between two screens sends its release to no window of the program, so the
// program still counts it held. The next window shown checks the keyboard itself.
TEST_F(X11KeysTest, a_window_shown_forgets_keys_that_the_keyboard_has_let_go) {
    QKeyEvent press2(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    QCoreApplication::sendEvent(&window_, &press2);  // seen, but its release never comes
    ASSERT_TRUE(held(platform::VK_2));
    QWidget next;
    next.resize(200, 200);
    next.show();
    EXPECT_TRUE(becomes(platform::VK_2, false, 2000));

    // A key that is really down stays held across the new window.
    ASSERT_TRUE(press("keydown Up", "keyup Up", platform::VK_UP));
    QWidget third;
    third.resize(200, 200);
    third.show();
    platform_.processEvents();
    EXPECT_TRUE(held(platform::VK_UP));
    xdotool("keyup Up");
}

}  // namespace
}  // namespace tarvo::qt::test
