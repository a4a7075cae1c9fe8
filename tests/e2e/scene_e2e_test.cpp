// One scene of a game played on the real desktop backend (Qt, libmpv): a generated video, a
// key press sent as a real Qt key event while the first window is open, none in the second,
// and the score and lives that result. Runs offscreen, or on the display that DISPLAY names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/runner.h"
#include "platform/qt/qt_platform.h"
#include "player/frmMain.h"
#include "game/scene_player.h"
#include "qt/qt_test_support.h"
#include "support/sim_rig.h"

namespace tarvo::e2e {
namespace {

namespace fs = std::filesystem;




QWidget* gameWindow() {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->objectName() == QLatin1String("frmMain") && widget->isVisible()) return widget;
    return nullptr;
}

void sendKey(QEvent::Type type, Qt::Key key) {
    if (QWidget* target = gameWindow())
        QCoreApplication::postEvent(target, new QKeyEvent(type, key, Qt::NoModifier));
}

// Presses Space as the window of the event on line pressLine opens, and notes when inputs and
// resolutions happen.
class Player : public Observer {
public:
    Player(platform::Platform& platform, int pressLine) : platform_(platform), pressLine_(pressLine) {}

    void observe(const Observation& observation) override {
        if (const auto* w = std::get_if<EventWindowChanged>(&observation)) {
            if (w->open && w->line == pressLine_ && pressedAt < 0) {
                pressedAt = platform_.nowMs();
                sendKey(QEvent::KeyPress, Qt::Key_Space);
                QTimer::singleShot(300, [] { sendKey(QEvent::KeyRelease, Qt::Key_Space); });
            }
        } else if (const auto* i = std::get_if<InputRecorded>(&observation)) {
            inputs.push_back(i->code);
            if (recordedAt < 0) recordedAt = platform_.nowMs();
        } else if (const auto* r = std::get_if<EventResolved>(&observation)) {
            resolvedInputs.push_back(r->input);
        }
    }

    std::int64_t pressedAt = -1, recordedAt = -1;
    std::vector<std::string> inputs, resolvedInputs;

private:
    platform::Platform& platform_;
    int pressLine_;
};

TEST(SceneOnTheDesktop, KeyInTheFirstWindowScoresAndTheMissedSecondCostsALife) {
    qt::test::TempFolder folder;
    const std::string video = (folder.path() / "scene.mp4").string();
    const std::string ffmpeg =
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 9 -an "
        "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 15 '" + video + "'";
    ASSERT_EQ(std::system(ffmpeg.c_str()), 0) << ffmpeg;
    // Line 5 is the first event, line 11 the second; windows of 2 s leave a busy machine time.
    folder.write("scene.txt",
                 "; end-to-end scene\nvideofile scene.mp4\nstarttime 1\nendtime 7.5\n"
                 "event 2 4 x PRESS\nif_entry 1\nscoremod 100\nend_entry\nif_miss\nlifemod -1\n"
                 "end_entry\nend_event\nevent 5 7 x\nif_entry 1\nscoremod 10\nend_entry\n"
                 "if_miss\nlifemod -1\nend_entry\nend_event\n");

    qt::QtPlatform platform(qt::test::app());
    GameState game;
    game.gameName = "E2E";
    game.lives = 3;
    game.sceneCount = 1;
    game.sceneIndex = 1;
    game.sceneFiles[1] = game.currentScene = "scene.txt";
    ScenePlayer scene;
    Player player(platform, 5);
    Context context{platform, game, folder.path(), &player};

    // A safety net: a scene that never ends is closed as its close box would.
    const qt::test::Watchdog watchdog(90'000);

    std::vector<ScreenId> opened;
    runScreens(context, ScreenId::Game, [&](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
        opened.push_back(id);
        if (id == ScreenId::Game) return std::make_unique<frmMain>(c, scene);
        return std::make_unique<testing::StubScreen>(c, id);
    });

    ASSERT_FALSE(watchdog.timedOut());
    EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    EXPECT_EQ(player.inputs, std::vector<std::string>{"1"});
    EXPECT_EQ(player.resolvedInputs, (std::vector<std::string>{"1", ""}));
    EXPECT_EQ(game.score, 100);
    EXPECT_EQ(game.lives, 2);
    ASSERT_GE(player.recordedAt, 0);
    std::printf("key press to its recording: %lld ms\n",
                static_cast<long long>(player.recordedAt - player.pressedAt));
}

}  // namespace
}  // namespace tarvo::e2e
