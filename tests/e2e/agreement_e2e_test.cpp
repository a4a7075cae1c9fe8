// Videos on which the player, tarvo-sim and tarvo-check must agree: the player (the game screen
// on Qt and libmpv) shows the same message as the simulator and goes to the same screen, and
// the checker names the same cause; a jump past the file's end ends the scene in both players.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/picture_limit.h"
#include "platform/qt/qt_platform.h"
#include "qt/qt_test_support.h"
#include "qt/scene_run.h"

namespace tarvo::e2e {
namespace {

namespace fs = std::filesystem;

struct Agreement {
    const char* name;
    std::string video;   // ffmpeg's arguments after -nostdin -v error -y, before the output
    const char* events;  // the scene's events
    std::string cause;   // of the one message; "" for none
};
void PrintTo(const Agreement& c, std::ostream* os) { *os << c.name; }

// The command's standard output; *status its exit status.
std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int raw = ::pclose(pipe);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string jsonEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string bin(const char* program) { return (fs::path(TARVO_BINARY_DIR) / "bin" / program).string(); }

class Agree : public ::testing::TestWithParam<Agreement> {};

TEST_P(Agree, ThePlayerTheSimulatorAndTheCheckerAgree) {
    const Agreement& c = GetParam();
    qt::test::TempFolder folder;
    const std::string make = "ffmpeg -nostdin -v error -y " + c.video + " '" +
                             (folder.path() / "v.mp4").string() + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    folder.write("s.txt", std::string("videofile v.mp4\nstarttime 0\nendtime 30\n") + c.events);
    folder.write("g.trv", "lives 3\nscene s.txt\n");
    folder.write("in.txt", "at 0 tap 2\n");

    // The player.
    qt::QtPlatform platform(qt::test::app());
    GameState game;
    game.gameName = "Agree";
    game.lives = game.startLives = 3;
    game.sceneCount = game.sceneIndex = 1;
    game.sceneFiles[1] = game.currentScene = "s.txt";
    const qt::test::SceneRun played = qt::test::playScene(platform, game, folder.path());
    const std::vector<std::string>& messages = played.messages;
    const std::vector<ScreenId>& opened = played.opened;
    const double seconds = played.seconds;
    ASSERT_FALSE(played.timedOut) << "the game screen stayed on";
    EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    // The file lasts 2 s (or is refused): its scene is over long before its end time of 30 s.
    EXPECT_LT(seconds, 12.0);

    // The simulator: the same message, the same screens.
    int status = -1;
    const std::string trace = run(bin("tarvo-sim") + " '" + (folder.path() / "g.trv").string() + "' --input '" +
                                      (folder.path() / "in.txt").string() + "'",
                                  &status);
    EXPECT_NE(trace.find("\"screen\":\"frmGenericStart\""), std::string::npos) << trace;
    if (c.cause.empty()) {
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(trace.find("\"kind\":\"message\""), std::string::npos) << trace;
        EXPECT_EQ(status, 0) << trace;
        return;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("cannot be played (" + c.cause + ")."), std::string::npos) << messages[0];
    EXPECT_NE(trace.find("\"kind\":\"message\""), std::string::npos) << trace;
    EXPECT_NE(trace.find("\"text\":\"" + jsonEscaped(messages[0]) + "\""), std::string::npos)
        << messages[0] << "\n" << trace;
    EXPECT_EQ(status, 1);

    // The checker: an error with the same cause.
    const std::string report = run(bin("tarvo-check") + " '" + (folder.path() / "g.trv").string() + "'", &status);
    EXPECT_EQ(status, 1) << report;
    EXPECT_NE(report.find("s.txt:1: error: video \"v.mp4\" cannot be played: " + c.cause), std::string::npos) << report;
}

const std::string kTestPicture = "-f lavfi -i testsrc2=rate=25:size=";
const std::string kH264 = " -an -c:v libx264 -preset ultrafast -pix_fmt yuv420p";

INSTANTIATE_TEST_SUITE_P(
    Videos, Agree,
    ::testing::Values(
        Agreement{"SoundOnly", "-f lavfi -i sine=d=2 -c:a aac", "", platform::kNoPictureCause},
        Agreement{"WiderThan4K", (kTestPicture + "4112x64 -t 2" + kH264), "",
                  *platform::pictureSizeProblem(4112, 64)},
        Agreement{"MorePixelsThan4K", (kTestPicture + "3072x3088 -frames:v 3" + kH264), "",
                  *platform::pictureSizeProblem(3072, 3088)},
        // A window that ends before it starts, past the end of the file, is resolved at every
        // tick from its end on: each jumps to the end of the file or past it, which ends the
        // scene as the end of the file does.
        Agreement{"JumpPastTheEndAtEveryTick", (kTestPicture + "320x240 -t 2" + kH264),
                  "event 50 0.5 - X\nif_miss\njump 99\nend_entry\nend_event\n", ""},
        Agreement{"JumpToTheEndAtEveryTick", (kTestPicture + "320x240 -t 2" + kH264),
                  "event 50 0.5 - X\nif_miss\njump 2\nend_entry\nend_event\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::e2e
