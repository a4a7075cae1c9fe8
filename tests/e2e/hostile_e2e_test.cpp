// Games that a careless or hostile author could ship, played on the real desktop backend (Qt,
// libmpv, an X display of its own): each must reach its ending, save its record and hand over
// within a bounded time, where it once stayed on a frame for good or broke the X connection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

namespace fs = std::filesystem;

struct HostileCase {
    const char* name;
    const char* video;     // "short": a 2 s video; "still": a PNG picture named as a video
    double endTime;        // of the scene and of the ending movie, past the video's end
    std::size_t nameSize;  // characters of the game's name, shown in the movie screen's caption
    std::int32_t score;    // a picture that never moves never passes the window that scores
};
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileGame : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileGame, ReachesItsEndingAndSavesItsRecord) {
    const HostileCase& c = GetParam();
    qt::test::TempFolder folder;
    const std::string video = (folder.path() / "v.mp4").string();
    const std::string ffmpeg =
        std::string(c.video) == "still"
            ? "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240 -frames:v 1 -f image2 -c:v png '" +
                  video + "'"
            : "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -an "
              "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + video + "'";
    ASSERT_EQ(std::system(ffmpeg.c_str()), 0) << ffmpeg;
    const std::string end = std::to_string(c.endTime);
    folder.write("s.txt", "videofile v.mp4\nendtime " + end +
                              "\nevent 0.2 0.5 - GO\nif_miss\nscoremod 300\nend_entry\nend_event\n");
    folder.write("g.hi", "100\r\n");

    qt::QtPlatform platform(qt::test::app());
    GameState game;
    game.gameName = std::string(c.nameSize, 'N');
    game.lives = game.startLives = 3;
    game.sceneCount = 1;
    game.sceneIndex = 1;
    game.sceneFiles[1] = game.currentScene = "s.txt";
    game.endingFile = "v.mp4";
    game.endingEnd = c.endTime;
    game.highScorePath = (folder.path() / "g.hi").string();
    game.hiScore = 100;
    ScenePlayer scene;
    Context context{platform, game, folder.path()};

    // The bound: a game stuck on a frame is closed as its close box would, and fails.
    const qt::test::Watchdog watchdog(60'000);

    std::vector<ScreenId> opened;
    const auto started = std::chrono::steady_clock::now();
    runScreens(context, ScreenId::Game, [&](Context& ctx, ScreenId id) -> std::unique_ptr<Screen> {
        opened.push_back(id);
        if (id == ScreenId::Game) return std::make_unique<frmMain>(ctx, scene);
        if (id == ScreenId::Movie) return std::make_unique<frmShowMovie>(ctx);
        return std::make_unique<testing::StubScreen>(ctx, id);
    });
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    ASSERT_FALSE(watchdog.timedOut()) << "stuck; opened " << opened.size() << " screens";
    // The scene ends with its video, the ending with its file; no attract movie: the start screen.
    EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::Movie, ScreenId::Start}));
    EXPECT_EQ(game.score, c.score);
    EXPECT_EQ(qt::test::TempFolder::readAll(folder.path() / "g.hi"), c.score > 100 ? "300\r\n" : "100\r\n");
    std::printf("%s: over after %.1f s (end time %.0f s)\n", c.name, seconds, c.endTime);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileGame,
    ::testing::Values(HostileCase{"EndTimePastTheVideo", "short", 600, 20, 300},
                      HostileCase{"StillPicture", "still", 600, 20, 0},
                      HostileCase{"NameOf17MB", "short", 600, 17u << 20, 300}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::e2e
