// The real game and movie screens on the stage (Qt, libmpv): a pause inside an open window
// records no key, Esc while paused goes to the main menu without saving, and a scene that
// starts late in its file shows nothing from before its start. Keys are real Qt key events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "runtime/runner.h"
#include "platform/qt/qt_platform.h"
#include "player/frmMain.h"
#include "game/scene_player.h"
#include "qt/qt_test_support.h"
#include "screens/frmShowMovie.h"
#include "support/sim_rig.h"

namespace tarvo::e2e {
namespace {

QWidget* stageWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("stage") && widget->isVisible()) return widget;
    return nullptr;
}

void sendKey(QEvent::Type type, Qt::Key key) {
    if (QWidget* stage = stageWindow()) QCoreApplication::postEvent(stage, new QKeyEvent(type, key, Qt::NoModifier));
}

// Calls a handler for each window that opens or closes (its event line, open or not) and
// notes the inputs recorded and resolved.
class WindowWatch : public Observer {
public:
    std::function<void(std::int64_t line, bool open)> onWindow;
    std::vector<std::string> inputs, resolved;

    void observe(const Observation& observation) override {
        if (const auto* w = std::get_if<EventWindowChanged>(&observation); w && onWindow) onWindow(w->line, w->open);
        if (const auto* i = std::get_if<InputRecorded>(&observation)) inputs.push_back(i->code);
        if (const auto* r = std::get_if<EventResolved>(&observation)) resolved.push_back(r->input);
    }
};

// A game of one scene in a folder of its own, played on the real backend; screens other than
// the game and movie screens are stubs that end the run.
class StageGame : public ::testing::Test {
protected:
    StageGame() {
        game.gameName = "E2E";
        game.lives = 3;
        game.sceneCount = 1;
        game.sceneIndex = 1;
        game.sceneFiles[1] = game.currentScene = "scene.txt";
        // A safety net: a run that never ends is closed as its close box would.
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            timedOut = true;
            QApplication::closeAllWindows();
        });
    }

    void video(const std::string& name, const std::string& lavfi) {
        const std::string command = "ffmpeg -nostdin -v error -y " + lavfi + " -an -c:v libx264 -preset ultrafast "
                                    "-pix_fmt yuv420p '" + (folder.path() / name).string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    std::vector<ScreenId> run(ScreenId first) {
        std::vector<ScreenId> opened;
        watchdog.start(90'000);
        runScreens(context, first, [&](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
            opened.push_back(id);
            if (id == ScreenId::Game) return std::make_unique<frmMain>(c, scene);
            if (id == ScreenId::Movie) return std::make_unique<frmShowMovie>(c);
            return std::make_unique<testing::StubScreen>(c, id);
        });
        watchdog.stop();
        return opened;
    }

    qt::test::TempFolder folder;
    qt::QtPlatform platform{qt::test::app()};
    GameState game;
    ScenePlayer scene;
    WindowWatch watch;
    Context context{platform, game, folder.path(), &watch};
    QTimer watchdog;
    bool timedOut = false;
};

TEST_F(StageGame, AKeyPressedWhilePausedInAnOpenWindowIsNotRecordedAndEscWhilePausedLeavesForTheMenu) {
    video("scene.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 9 -g 15");
    // Line 5 is the first event, line 13 the second.
    folder.write("scene.txt",
                 "; stage scene\nvideofile scene.mp4\nstarttime 0\nendtime 8.5\n"
                 "event 2 4 x PRESS\nif_entry 1\nscoremod 100\nend_entry\nif_miss\nlifemod -1\n"
                 "end_entry\nend_event\nevent 5 7 x\nif_entry 1\nscoremod 10\nend_entry\n"
                 "if_miss\nlifemod -1\nend_entry\nend_event\n");
    bool pausedOnEsc = false;
    watch.onWindow = [&](std::int64_t line, bool open) {
        if (line == 5 && open) {
            // Pause, press the right key at leisure, resume with it held: it must not count.
            sendKey(QEvent::KeyPress, Qt::Key_P);
            QTimer::singleShot(300, [] { sendKey(QEvent::KeyPress, Qt::Key_Space); });
            QTimer::singleShot(700, [] {
                sendKey(QEvent::KeyPress, Qt::Key_P);
                sendKey(QEvent::KeyRelease, Qt::Key_P);
            });
        } else if (line == 5 && !open) {
            sendKey(QEvent::KeyRelease, Qt::Key_Space);
        } else if (line == 13 && open) {
            sendKey(QEvent::KeyPress, Qt::Key_Pause);
            QTimer::singleShot(300, [&] {
                pausedOnEsc = platform.pause().isPaused();
                sendKey(QEvent::KeyPress, Qt::Key_Escape);
            });
        }
    };
    const std::vector<ScreenId> opened = run(ScreenId::Game);
    ASSERT_FALSE(timedOut);
    EXPECT_TRUE(watch.inputs.empty()) << "recorded " << watch.inputs.front();
    EXPECT_EQ(watch.resolved, std::vector<std::string>{""});
    EXPECT_EQ(game.lives, 2);
    EXPECT_EQ(game.score, 0);
    EXPECT_TRUE(pausedOnEsc);
    EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::MainMenu}));
    EXPECT_FALSE(platform.pause().isPaused());
}

TEST_F(StageGame, EscWhilePausedInTheEndingLeavesTheHighScoreFileAsItIs) {
    video("movie.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 6 -g 15");
    const std::string hi = folder.write("game.hi", "100\r\n");
    game.endingFile = "movie.mp4";
    game.endingStart = 0;
    game.endingEnd = 4;
    game.highScorePath = hi;
    game.score = 5000;
    game.movieMode = MovieMode::Ending;
    // Paused a second into the ending, left with Esc before it is over.
    QTimer::singleShot(1000, [] { sendKey(QEvent::KeyPress, Qt::Key_P); });
    QTimer::singleShot(1500, [] { sendKey(QEvent::KeyPress, Qt::Key_Escape); });
    const std::vector<ScreenId> opened = run(ScreenId::Movie);
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Movie, ScreenId::MainMenu}));
    std::ifstream in(hi, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "100\r\n");
}

// A window whose miss jumps back before it and shows a box: box after box, as fast as they are
// closed. How the player gets out of the run while a box is open.
struct BoxRunCase {
    const char* name;
    std::function<void(qt::QtPlatform&, QMessageBox&)> leave;  // at the third box
    std::vector<ScreenId> opened;
};
void PrintTo(const BoxRunCase& c, std::ostream* os) { *os << c.name; }

class BoxRun : public StageGame, public ::testing::WithParamInterface<BoxRunCase> {};

TEST_P(BoxRun, ThePlayerCanLeaveARunOfMessageBoxes) {
    if (!qt::test::onX11()) GTEST_SKIP() << "needs an X display";
    video("scene.mp4", "-f lavfi -i testsrc2=size=320x240:rate=25 -t 6 -g 15");
    folder.write("scene.txt", "videofile scene.mp4\nstarttime 0\nendtime 5.5\n"
                              "event 0.5 1 - GO\nif_miss\njump 0.3\nmessage Again!\nend_entry\nend_event\n");
    int boxes = 0;
    bool trapped = false;
    QPointer<QMessageBox> last;
    QTimer looker;
    QObject::connect(&looker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == last) return;
        last = box;
        if (++boxes < 3) {
            QTimer::singleShot(100, box, [box] { box->accept(); });
        } else if (boxes == 3) {
            GetParam().leave(platform, *box);
        } else if (boxes == 12) {
            trapped = true;  // the way out did not work: end the run as the watchdog would
            QApplication::closeAllWindows();
        } else {
            QTimer::singleShot(100, box, [box] { box->accept(); });
        }
    });
    looker.start(20);
    const std::vector<ScreenId> opened = run(ScreenId::Game);
    ASSERT_FALSE(timedOut);
    EXPECT_FALSE(trapped) << boxes << " boxes";
    EXPECT_EQ(boxes, 3);
    EXPECT_EQ(opened, GetParam().opened);
    EXPECT_FALSE(platform.pause().isPaused());
}

void post(QWidget& to, Qt::Key key) { QCoreApplication::postEvent(&to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier)); }

INSTANTIATE_TEST_SUITE_P(
    Exits, BoxRun,
    ::testing::Values(
        // P pauses the scene behind the box, Esc while paused goes to the menu.
        BoxRunCase{"PauseThenEsc",
                   [](qt::QtPlatform& platform, QMessageBox& box) {
                       post(box, Qt::Key_P);
                       QTimer::singleShot(300, &box, [&platform, &box] {
                           if (platform.pause().isPaused()) post(box, Qt::Key_Escape);
                       });
                   },
                   {ScreenId::Game, ScreenId::MainMenu}},
        // The stage's close box closes the game screen, and nothing opens after it.
        BoxRunCase{"CloseBox",
                   [](qt::QtPlatform&, QMessageBox&) {
                       if (QWidget* stage = stageWindow()) qt::test::clickCloseBox(*stage);
                   },
                   {ScreenId::Game}}),
    [](const auto& info) { return std::string(info.param.name); });

// The picture in the middle of the player area: red, green, or something else.
char colourSeen() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() != QLatin1String("mediaMain") || !widget->isVisible()) continue;
        const QPoint centre = widget->mapToGlobal(widget->rect().center());
        const QImage shot = widget->screen()->grabWindow(0, centre.x() - 10, centre.y() - 10, 20, 20).toImage();
        const QRgb pixel = shot.pixel(10, 10);
        if (qRed(pixel) > 150 && qGreen(pixel) < 90 && qBlue(pixel) < 90) return 'r';
        if (qGreen(pixel) > 150 && qRed(pixel) < 90 && qBlue(pixel) < 90) return 'g';
        return '.';
    }
    return ' ';
}

TEST_F(StageGame, ASceneThatStartsAtTenSecondsShowsNoFrameFromBeforeIt) {
    if (!qt::test::onX11()) GTEST_SKIP() << "needs an X display";
    // Red until 10 s, green after; one keyframe at the start, the next after the scene's start,
    // so a file opened at its beginning shows red while the move to 10 s decodes.
    video("scene.mp4",
          "-f lavfi -i color=c=red:s=320x240:r=25:d=10 -f lavfi -i color=c=lime:s=320x240:r=25:d=4 "
          "-filter_complex concat=n=2:v=1:a=0 -g 300 -keyint_min 300 -sc_threshold 0");
    folder.write("scene.txt", "videofile scene.mp4\nstarttime 10\nendtime 12\n");
    std::string seen;
    QTimer looker;
    QObject::connect(&looker, &QTimer::timeout, [&] {
        const char c = colourSeen();
        if (c != ' ' && (seen.empty() || seen.back() != c)) seen += c;
    });
    looker.start(5);
    const std::vector<ScreenId> opened = run(ScreenId::Game);
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    // What the player area showed, in order, each change once: black ('.') then green.
    EXPECT_NE(seen.find('g'), std::string::npos) << seen;
    EXPECT_EQ(seen.find('r'), std::string::npos) << "a frame from before 10 s showed: " << seen;
}

// What the middle of the stage shows: red, green, or something else; ' ' when it is not shown.
char colourAtStageCentre() {
    QWidget* stage = stageWindow();
    if (!stage) return ' ';
    const QPoint centre = stage->mapToGlobal(stage->rect().center());
    const QRgb pixel = stage->screen()->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage().pixel(0, 0);
    if (qRed(pixel) > 150 && qGreen(pixel) < 90 && qBlue(pixel) < 90) return 'r';
    if (qGreen(pixel) > 150 && qRed(pixel) < 90 && qBlue(pixel) < 90) return 'g';
    return '.';
}

TEST_F(StageGame, NothingBlinksBetweenTwoScenes) {
    if (!qt::test::onX11()) GTEST_SKIP() << "needs an X display";
    video("red.mp4", "-f lavfi -i color=c=red:s=320x240:r=25:d=4");
    video("green.mp4", "-f lavfi -i color=c=lime:s=320x240:r=25:d=4");
    folder.write("scene.txt", "videofile red.mp4\nstarttime 0\nendtime 1.5\n");
    folder.write("next.txt", "videofile green.mp4\nstarttime 0.5\nendtime 2\n");
    game.sceneCount = 2;
    game.sceneFiles[2] = "next.txt";
    std::string seen;
    QTimer looker;
    QObject::connect(&looker, &QTimer::timeout, [&] {
        const char c = colourAtStageCentre();
        if (c != ' ' && (seen.empty() || seen.back() != c)) seen += c;
    });
    looker.start(5);
    const std::vector<ScreenId> opened = run(ScreenId::Game);
    ASSERT_FALSE(timedOut);
    EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::Game, ScreenId::Start}));
    // Each change of what shows, once: the first scene's red stays until the second's green.
    const auto red = seen.find('r');
    ASSERT_NE(red, std::string::npos) << seen;
    EXPECT_EQ(seen.substr(red, 2), "rg") << "between the scenes: " << seen;
}

}  // namespace
}  // namespace tarvo::e2e
