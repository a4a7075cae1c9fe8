// The Qt file list of the main menu: a double click or Enter on a name chooses it, and each name
// shows its own tip, as plain text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTextDocument>
#include <fstream>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_window.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

class QtFileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"alpha.trv", "beta.trv"}) std::ofstream(folder_.path() / name) << "";
        list_ = window_->addFileList("fileGames", platform::Rect{120, 840, 2295, 2820});
        list_->setFolder(folder_.path().string(), "*.trv");
        list_->onActivate([this] { chosen_.push_back(list_->selectedName()); });
        window_->show();
        widget_ = static_cast<QtWindow&>(*window_).widget().findChild<QListWidget*>("fileGames");
        ASSERT_NE(widget_, nullptr);
    }
    void mouse(QEvent::Type type, QListWidgetItem* item) {
        const QPointF at = widget_->visualItemRect(item).center();
        QMouseEvent event(type, at, widget_->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget_->viewport(), &event);
    }
    void key(int qtKey) {
        QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(widget_, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(widget_, &release);
    }

    TempFolder folder_;
    QtPlatform platform_{app()};
    // The menu's own window: on the game's stage a double click is the fullscreen switch.
    std::unique_ptr<platform::Window> window_ = platform_.createWindow("frmMainMenu");
    platform::FileList* list_ = nullptr;
    QListWidget* widget_ = nullptr;
    std::vector<std::string> chosen_;
};

TEST_F(QtFileListTest, a_double_click_or_enter_chooses_the_name_and_a_single_click_does_not) {
    mouse(QEvent::MouseButtonPress, widget_->item(1));
    mouse(QEvent::MouseButtonRelease, widget_->item(1));
    EXPECT_EQ(list_->selectedName(), "beta.trv");
    EXPECT_TRUE(chosen_.empty()) << "a single click only selects";
    mouse(QEvent::MouseButtonDblClick, widget_->item(1));
    mouse(QEvent::MouseButtonRelease, widget_->item(1));
    EXPECT_EQ(chosen_, std::vector<std::string>{"beta.trv"});

    widget_->setFocus();
    key(Qt::Key_Up);  // moves to alpha.trv
    key(Qt::Key_Return);
    EXPECT_EQ(chosen_, (std::vector<std::string>{"beta.trv", "alpha.trv"}));
}

TEST_F(QtFileListTest, each_name_has_its_own_tip_shown_as_plain_text) {
    std::vector<std::size_t> asked;
    list_->setToolTips([&](std::size_t row) {
        asked.push_back(row);
        return row == 1 ? "<b>Beta</b> & Co\nby Me" : "";
    });
    EXPECT_TRUE(asked.empty()) << "a tip is made when it shows";
    EXPECT_TRUE(widget_->item(0)->toolTip().isEmpty());
    const QString tip = widget_->item(1)->toolTip();
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(Qt::mightBeRichText(tip));
    EXPECT_NE(tip.indexOf("&lt;b&gt;Beta&lt;/b&gt; &amp; Co\nby Me"), -1) << tip.toStdString();
    list_->setFolder(folder_.path().string(), "*.trv");
    EXPECT_TRUE(widget_->item(1)->toolTip().isEmpty()) << "the tips go with the list";
}

// A game's name and author of megabytes are cut, line by line, as a caption is, before the tip
// is made: the widget never holds (or lays out) more than a caption's length a line.
TEST_F(QtFileListTest, a_tip_cuts_each_line_as_a_caption_is) {
    const std::string huge(15 * 1024 * 1024, 'N');
    list_->setToolTips([&](std::size_t row) { return row == 1 ? huge + "\nby " + huge + "\nversion 1.0" : ""; });
    const QString tip = widget_->item(1)->toolTip();
    const QString cut = QString(kMaxShownCharacters, QLatin1Char('N')) + QStringLiteral("...");
    EXPECT_NE(tip.indexOf(cut + "\nby " + QString(kMaxShownCharacters - 3, QLatin1Char('N')) + "...\nversion 1.0"), -1)
        << tip.left(200).toStdString();
    EXPECT_LT(tip.size(), 3 * kMaxShownCharacters);
}

}  // namespace
}  // namespace tarvo::qt::test
