// The menu's window with the keyboard: the list shows that it has the focus, the arrows walk the
// controls as the screen shows them, and Enter chooses a focused option.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QRadioButton>

#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

using platform::Rect;

// gtest builds a new fixture for each test, so the selection and focus one test leaves behind do
// not reach the next.
class MenuKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        list_ = window_->addFileList("fileGames", Rect{120, 840, 2295, 2820});
        list_->setNames({"alpha.trv", "beta.trv"});
        for (const char* name : {"cmdPlay", "cmdAbout", "cmdQuit"})
            window_->addButton(name, Rect{2640, 480 + 600 * int(column_.size()), 1215, 495}, name);
        keyboard_ = window_->addOptionButton("optKeyboard", Rect{2640, 2520, 1215, 495}, "Keyboard");
        joystick_ = window_->addOptionButton("optJoystick", Rect{2640, 3120, 1215, 495}, "Joystick");
        keyboard_->setSelected(true);
        window_->show();
        QWidget& form = static_cast<QtWindow&>(*window_).widget();
        // QApplication::focusWidget() gives null unless a window of the application is active, and
        // key() and focused() both depend on it.
        QApplication::setActiveWindow(&form);
        // findChild goes by object name, so these must be the names given to the add calls above.
        for (const char* name : {"cmdPlay", "cmdAbout", "cmdQuit", "optKeyboard", "optJoystick"})
            column_.push_back(form.findChild<QWidget*>(name));
        listWidget_ = form.findChild<QListWidget*>("fileGames");
    }
    // A key pressed on the widget that has the focus, as the keyboard gives it.
    void key(int qtKey) {
        // Read once, before the press: when an arrow moves the focus, the release still goes to
        // the widget that was left. sendEvent returns only after the event is handled, so a test
        // can check the focus right after key().
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(focused, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(focused, &release);
    }
    std::string focused() const {
        QWidget* widget = QApplication::focusWidget();
        return widget ? widget->objectName().toStdString() : "";
    }

    // Members are destroyed in reverse order, so the window goes before the platform that created
    // it.
    QtPlatform platform_{app()};
    std::unique_ptr<platform::Window> window_ = platform_.createWindow("frmMainMenu");
    platform::FileList* list_ = nullptr;
    platform::OptionButton* keyboard_ = nullptr;
    platform::OptionButton* joystick_ = nullptr;
    std::vector<QWidget*> column_;
    QListWidget* listWidget_ = nullptr;
};

TEST_F(MenuKeysTest, the_arrows_walk_the_column_and_enter_chooses_an_option) {
    column_.front()->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(focused(), "cmdPlay");
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), "cmdPlay") << "nothing above Play";
    // The last name comes twice: the fifth Down, pressed at the bottom of the column, must leave
    // the focus where it is.
    for (const char* next : {"cmdAbout", "cmdQuit", "optKeyboard", "optJoystick", "optJoystick"}) {
        key(Qt::Key_Down);
        EXPECT_EQ(focused(), next);
    }
    EXPECT_TRUE(keyboard_->isSelected()) << "the focus alone chose the joystick";
    key(Qt::Key_Return);
    EXPECT_TRUE(joystick_->isSelected());
    EXPECT_FALSE(keyboard_->isSelected());
    key(Qt::Key_Up);
    EXPECT_EQ(focused(), "optKeyboard");
    EXPECT_TRUE(joystick_->isSelected());
    key(Qt::Key_Left);
    EXPECT_EQ(focused(), "fileGames");
    // Right from the list enters the column at its top, not at optKeyboard, from where Left had
    // gone.
    key(Qt::Key_Right);
    EXPECT_EQ(focused(), "cmdPlay");
}

TEST_F(MenuKeysTest, the_list_shows_when_it_has_the_focus) {
    column_.front()->setFocus(Qt::OtherFocusReason);
    const QImage without = listWidget_->grab().toImage();
    listWidget_->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(listWidget_->hasFocus());
    const QImage with = listWidget_->grab().toImage();
    // The pixels are compared by coordinates, which needs two pictures of one size.
    ASSERT_EQ(with.size(), without.size());
    int changed = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x : {0, 1, with.width() - 1})
            changed += with.pixel(x, y) != without.pixel(x, y);
    // Three columns are sampled, so a list 100 pixels high gives up to 300 differences and needs
    // at least 101: one column changed from top to bottom gives 100 and is not enough.
    EXPECT_GT(changed, with.height()) << "the list's edge looks the same with the focus and without";
}

}  // namespace
}  // namespace tarvo::qt::test
