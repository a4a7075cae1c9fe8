// The pause on the stage: it never sets going what the screen itself holds, and the program
// pauses itself when it is minimised or another program takes the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <string>

#include "platform/qt/mpv_player.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_stage.h"
#include "platform/qt/qt_window.h"
#include "focus_thief.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

using platform::Rect;

void tap(QWidget& to, Qt::Key key) {
    QCoreApplication::postEvent(&to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(&to, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
}

bool shown(Stage& stage, const QString& text) {
    for (QLabel* label : stage.findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(text)) return true;
    return false;
}

class StagePause : public ::testing::Test {
protected:
    StagePause() {
        page_->setInnerSize(6750, 5295);
        player_ = dynamic_cast<MpvPlayer*>(page_->addMediaPlayer("mediaMain", Rect{360, 375, 5655, 4545}));
        timer_ = page_->addTimer("mediaTimer", 1, true);
        timer_->onTimer([this] { ++ticks_; });
        page_->show();
        player_->setURL(testVideo());
    }
    Stage& stage() { return platform_.stage(); }

    QtPlatform platform_{app()};
    std::unique_ptr<platform::Window> page_ = platform_.createWindow("frmMain");
    MpvPlayer* player_ = nullptr;
    platform::Timer* timer_ = nullptr;
    int ticks_ = 0;
};

// The game screen holds its video and tick while the joystick is away; a pause begun and ended
// meanwhile leaves both held.
TEST_F(StagePause, EndingAPauseLeavesWhatTheScreenHoldsHeld) {
    ASSERT_TRUE(waitUntil(platform_, [&] { return player_->currentPosition() > 0.3; }, 10'000));
    player_->setPaused(true);
    timer_->setEnabled(false);
    Watchdog watchdog(20'000);
    tap(stage(), Qt::Key_P);
    QTimer::singleShot(300, [this] { tap(stage(), Qt::Key_P); });
    platform_.processEvents();  // returns once the pause is over
    ASSERT_FALSE(platform_.pause().isPaused());
    const double heldAt = player_->currentPosition();
    const int ticks = ticks_;
    const std::int64_t from = platform_.nowMs();
    waitUntil(platform_, [&] { return platform_.nowMs() - from > 600; }, 2000);
    EXPECT_TRUE(player_->isPaused());
    EXPECT_NEAR(player_->currentPosition(), heldAt, 0.05) << "the video went on behind the screen's hold";
    EXPECT_EQ(ticks_, ticks);
    EXPECT_FALSE(timer_->isEnabled());
}

// The pause's hint names what Esc does in this launch: the menu, or, for a game given on the
// command line, leaving the program.
TEST_F(StagePause, TheHintSaysWhereEscLeadsInThisLaunch) {
    for (const bool noMenu : {false, true}) {
        SCOPED_TRACE(noMenu ? "a game given on the command line" : "from the menu");
        platform_.setNoMenu(noMenu);
        bool hinted = false, untrue = true;
        QTimer check;  // runs inside the pause, which holds processEvents()
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (!platform_.pause().isPaused()) return;
            hinted = shown(stage(), noMenu ? "P to resume, Esc to leave" : "P to resume, Esc for the menu");
            untrue = shown(stage(), noMenu ? "menu" : "to leave");
            platform_.pause().resume();
        });
        check.start(20);
        Watchdog watchdog(20'000);
        tap(stage(), Qt::Key_P);
        platform_.processEvents();
        EXPECT_TRUE(hinted);
        EXPECT_FALSE(untrue);
    }
}

// Minimised, the stage pauses and says how to go on; another program taking the focus (xdotool
// gives it to a window of xev's) pauses it too.
TEST_F(StagePause, MinimisingOrLosingTheFocusPausesWithAHint) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(waitUntil(platform_, [&] { return player_->currentPosition() > 0.3; }, 10'000));
    bool paused = false, hinted = false;
    QTimer check;  // runs inside the pause, which holds processEvents()
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!platform_.pause().isPaused()) return;
        paused = true;
        hinted = shown(stage(), "P to resume");
        platform_.pause().resume();
    });
    check.start(20);

    // The margins are generous: each wait ends as soon as what it waits for is there.
    stage().showMinimized();
    EXPECT_TRUE(waitUntil(platform_, [&] { return paused; }, 20'000)) << "minimised, the game went on";
    EXPECT_TRUE(hinted);
    stage().showNormal();
    stage().activateWindow();

    ASSERT_TRUE(waitUntil(platform_, [&] { return QApplication::applicationState() == Qt::ApplicationActive; }, 20'000));
    if (!FocusThief::available()) GTEST_SKIP() << "needs xdotool and xev for the focus";
    paused = false;
    TempFolder folder;
    FocusThief thief(folder.path());
    std::string seen = thief.takeFocus(20);
    ASSERT_EQ(seen, "") << "the other program's window never had the focus";
    // A window manager busy with the stage's own activation above may hand the focus back to it
    // after the thief took it; the thief then takes it again. Only a focus that stays with the
    // thief must pause the game.
    int retaken = 0;
    bool heldByThief = false;
    for (int second = 0; second < 60 && !paused; ++second) {
        if (waitUntil(platform_, [&] { return paused; }, 1000)) break;
        heldByThief = thief.hasFocus();
        if (!heldByThief && retaken < 5) {
            ++retaken;
            seen = thief.takeFocus(20);
            ASSERT_EQ(seen, "") << "the other program's window could not take the focus again";
        }
    }
    EXPECT_TRUE(paused) << "without the focus, the game went on (the focus was taken " << retaken + 1
                        << " times; the thief " << (heldByThief ? "held it" : "had lost it") << ")";
}

}  // namespace
}  // namespace tarvo::qt::test
