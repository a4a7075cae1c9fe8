// The assists in the real program (Qt, libmpv): a window played at half speed by mpv lasts
// twice as long in real time, so a press 1.5 s after a 1 s window opened counts; watch plays the
// demo by itself to its ending and credits, as tarvo-sim's watch does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/screens.h"
#include "game/definition.h"
#include "game/scene_player.h"
#include "platform/qt/qt_platform.h"
#include "player/frmMain.h"
#include "qt/qt_test_support.h"
#include "runtime/runner.h"
#include "support/sim_rig.h"
#include "tools/sim/simulation.h"
#include "tools/tool_fixture.h"

namespace tarvo::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Posts the key to each visible frmMain window, and to none if the game screen is not up. The
// event queue deletes a posted event after delivery, so each widget gets its own, made with new.
void sendKey(QEvent::Type type, Qt::Key key) {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("frmMain") && widget->isVisible())
            QCoreApplication::postEvent(widget, new QKeyEvent(type, key, Qt::NoModifier));
}

// Presses Up 1.5 s of real time after the window opens, and notes how long it stays open.
class LatePress : public Observer {
public:
    // Follows the first window only: a default opened_ means that none has opened yet, and a
    // negative openSeconds that its closing has not been seen.
    void observe(const Observation& observation) override {
        const auto* w = std::get_if<EventWindowChanged>(&observation);
        if (!w) return;
        if (w->open && opened_ == Clock::time_point{}) {
            opened_ = Clock::now();
            // Both timers count real time from the opening, whatever the video's speed, and fire
            // from the Qt event loop. Up is held for 200 ms. The lambdas capture nothing, so they
            // do not depend on this observer still being there.
            QTimer::singleShot(1500, [] { sendKey(QEvent::KeyPress, Qt::Key_Up); });
            QTimer::singleShot(1700, [] { sendKey(QEvent::KeyRelease, Qt::Key_Up); });
        } else if (!w->open && opened_ != Clock::time_point{} && openSeconds < 0) {
            openSeconds = std::chrono::duration<double>(Clock::now() - opened_).count();
        }
    }
    double openSeconds = -1;

private:
    Clock::time_point opened_{};
};

class SlowWindow : public ::testing::TestWithParam<double> {};

// The window runs from second 2 to second 3 of the video. At normal speed it has closed when the
// press comes at 1.5 s: the miss takes a life, 3 to 2, and the score stays 0. At slow 2 it lasts 2
// s of real time, so the press falls 0.75 s into it by the video's clock and brings 10 points.
TEST_P(SlowWindow, APressOneAndAHalfSecondsIntoAOneSecondWindowCountsOnlyAtHalfSpeed) {
    const double slow = GetParam();
    qt::test::TempFolder folder;
    const std::string video = (folder.path() / "scene.mp4").string();
    // The video lasts 7 s, longer than the scene's end time of 6 s, so the end of the file does
    // not cut the scene short.
    const std::string ffmpeg =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=f=440 -t 7 "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 15 -c:a aac -shortest '" + video + "'";
    ASSERT_EQ(std::system(ffmpeg.c_str()), 0) << ffmpeg;
    folder.write("scene.txt",
                 "videofile scene.mp4\nendtime 6\nevent 2 3 x\nif_entry U\nscoremod 10\nend_entry\n"
                 "if_miss\nlifemod -1\nend_entry\nend_event\n");
    qt::QtPlatform platform(qt::test::app());
    GameState game;
    game.lives = game.startLives = 3;
    game.sceneCount = game.sceneIndex = 1;
    game.sceneFiles[1] = game.currentScene = "scene.txt";
    ScenePlayer scene;
    LatePress player;
    Context context{platform, game, folder.path(), &player};
    context.assists.slow = slow;
    const qt::test::Watchdog watchdog(60'000);
    // Only the game screen is the real one; any other screen asked for is a stub, which keeps the
    // test to this one scene.
    runScreens(context, ScreenId::Game, [&](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
        if (id == ScreenId::Game) return std::make_unique<frmMain>(c, scene);
        return std::make_unique<testing::StubScreen>(c, id);
    });
    ASSERT_FALSE(watchdog.timedOut());
    std::printf("slow=%g: the 1 s window stayed open %.3f s of real time\n", slow, player.openSeconds);
    if (slow > 1) {
        EXPECT_EQ(game.score, 10);
        EXPECT_EQ(game.lives, 3);
        // The expected lengths are 2 s here and 1 s at normal speed; the limits of 1.6 s and 1.5 s
        // leave room for timing on a busy machine and still tell the two apart.
        EXPECT_GT(player.openSeconds, 1.6);
    } else {
        EXPECT_EQ(game.score, 0);
        EXPECT_EQ(game.lives, 2);
        EXPECT_LT(player.openSeconds, 1.5);
    }
}

// Speed 1.0 is the control: it shows that the same press is too late without the assist.
INSTANTIATE_TEST_SUITE_P(Speeds, SlowWindow, ::testing::Values(1.0, 2.0));

// Notes the screens opened, and closes the program once the title is back after the credits.
class Screens : public Observer {
public:
    void observe(const Observation& observation) override {
        const auto* o = std::get_if<ScreenOpened>(&observation);
        if (!o) return;
        // Gives the screen's name, then the movie mode and the scene where there is one, such as
        // "frmShowMovie Ending" or "frmMain demo-scene1.txt".
        seen.push_back(std::string(screenName(o->screen)) + (o->mode != MovieMode::None ? std::string(" ") + movieModeName(o->mode) : "") +
                       (o->scene.empty() ? "" : " " + o->scene));
        // The title also opens at the start of the run, so Attract closes the program only once
        // the credits have been seen. The timer leaves the closing to the event loop, half a
        // second later, outside this notification.
        if (o->mode == MovieMode::Credits) credits = true;
        if (credits && o->mode == MovieMode::Attract) QTimer::singleShot(500, [] { QApplication::closeAllWindows(); });
    }
    std::vector<std::string> seen;
    bool credits = false;
};

TEST(WatchOnTheDesktop, TheDemoPlaysItselfToItsEndingAndCreditsAsTarvoSimPlaysIt) {
    const fs::path demo = tools::testing::generatedDemo();
    ASSERT_FALSE(demo.empty()) << "the demo game cannot be made";
    qt::test::TempFolder folder;
    // The high-score file is left behind, so a record from an earlier run cannot reach this copy;
    // the last check counts on that.
    for (const auto& entry : fs::directory_iterator(demo.parent_path()))
        if (entry.path().extension() != ".hi") fs::copy_file(entry.path(), folder.path() / entry.path().filename());
    tools::SimOptions options;
    options.assists.watch = true;
    // The simulator plays first, on the same copied files and with no inputs of its own; its score
    // and lives are the measure for the desktop run.
    const tools::SimResult sim = tools::runSimulation(folder.path() / "demo.trv", {}, options, nullptr);
    ASSERT_EQ(sim.end, tools::RunEnd::Title);

    qt::QtPlatform platform(qt::test::app());
    GameState game;
    const DefinitionLoad load = loadGameDefinition(game, folder.path(), "demo.trv");
    ASSERT_TRUE(load.ok) << load.error;
    ScenePlayer scene;
    Screens screens;
    Context context{platform, game, folder.path(), &screens};
    context.assists.watch = true;
    const qt::test::Watchdog watchdog(120'000);
    // The run begins at the screen the definition names first. All screens are the program's own
    // and share one ScenePlayer, except the main menu, for which none is made.
    runScreens(context, screenOf(load.first), [&](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
        return id == ScreenId::MainMenu ? nullptr : makeScreen(c, id, scene);
    });
    ASSERT_FALSE(watchdog.timedOut());
    EXPECT_TRUE(screens.credits);
    // The whole list is compared in order, so a screen left out, opened twice or added fails the
    // test. The first Attract is the title at the start, the last the one that closes the program.
    const std::vector<std::string> expected = {"frmShowMovie Attract", "frmMain demo-scene1.txt", "frmMain demo-scene2.txt",
                                               "frmMain demo-scene3.txt", "frmShowMovie Ending", "frmShowMovie Credits",
                                               "frmShowMovie Attract"};
    EXPECT_EQ(screens.seen, expected);
    EXPECT_EQ(game.score, sim.state.score);
    EXPECT_EQ(game.lives, sim.state.lives);
    // The record is no one's: the high-score file keeps what it had.
    EXPECT_EQ(qt::test::TempFolder::readAll(folder.path() / "demo.hi"), "0\r\n");
}

}  // namespace
}  // namespace tarvo::e2e
