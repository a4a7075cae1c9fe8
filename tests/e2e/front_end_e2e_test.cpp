// The real program started as a front end starts it: `tarvo --fullscreen PATH/demo.trv`, with a
// home of its own, on an X display of its own. The game's title fills the screen and the menu
// never shows; the pad alone (chosen by --joystick, or remembered) inserts a credit, starts and
// plays a scene; leaving ends the program with status 0. A game that cannot be played ends it at
// once with one line and its status. Screenshots go to e2e-shots/<test name>/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>

#include "e2e/program_folder.h"
#include "e2e/x_desktop.h"
#include "game/program.h"

namespace tarvo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kScreen[] = {1280, 1024};  // the test server's screen
// The credit line, and the score line of the game screen, lie in the screen's top strip.
const Rect kTopStrip{0, 0, kScreen[0], 90};
const Rect kGameVideo{100, 160, 1000, 700};  // inside the game screen's picture, fullscreen

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

double millisecondsSince(Clock::time_point from) {
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

class FrontEndTest : public ::testing::Test {
protected:
    FrontEndTest() :
        desktop_(server_.display(), fs::path(TARVO_BINARY_DIR) / "e2e-shots" /
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name()),
        home_(desktop_.folder() / "home") {}

    void start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
        std::vector<std::string> command{folder_.program().string()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        program_ = std::make_unique<Process>(command, server_.display(), log(), environment);
    }
    fs::path log() const { return desktop_.folder() / "tarvo.log"; }

    // The stage with the game's title on it, its picture shown.
    WindowId title(Seconds timeout = 60s) {
        const WindowId stage = desktop_.waitForNewWindow("^Tarvo Demo$", mapped_, timeout);
        waitUntil("the title's picture", 30s, [&] {
            const Rect r = desktop_.geometry(stage);
            return desktop_.grab(stage, {0, 0, r.width, r.height}).isPicture();
        });
        desktop_.focus(stage);
        return stage;
    }
    bool fillsTheScreen(WindowId stage) const {
        const Rect r = desktop_.geometry(stage);
        return r.x == 0 && r.y == 0 && r.width == kScreen[0] && r.height == kScreen[1];
    }
    // Esc on the title: held until the program has ended, since the title reads the keys that
    // are down at each pass and a tap may fall between two.
    int leaveTitle() {
        desktop_.keyDown("Escape");
        const int status = ended();
        desktop_.keyUp("Escape");
        return status;
    }
    // Waits for the program to end; its status.
    int ended(Seconds timeout = 30s) {
        waitUntil("the program to end", timeout, [&] { return !program_->running(); }, 10);
        return program_->exitStatus();
    }
    // Up to now no top-level window was mapped but the stage, which stayed: no menu.
    void expectOnlyTheStage(WindowId stage) const {
        EXPECT_EQ(desktop_.mappingCount(), 1u) << desktop_.describe();
        EXPECT_EQ(desktop_.unmappingsOf(stage), 0u) << "the stage made way for another window";
    }

    XServer server_;
    ProgramFolder folder_;
    Desktop desktop_;
    fs::path home_;
    std::unique_ptr<Process> program_;
    std::size_t mapped_ = 0;
};

// Start to title and Guide to exit, measured and printed.
TEST_F(FrontEndTest, AGameOnTheCommandLineOpensAtItsTitleAndGuideEndsTheProgram) {
    const VirtualPad pad(folder_.path() / "pad-state");
    const auto started = Clock::now();
    start({"--fullscreen", "--joystick", (folder_.path() / "demo.trv").string()}, pad.environment());
    const WindowId stage = title();
    const double toTitle = millisecondsSince(started);
    EXPECT_TRUE(fillsTheScreen(stage)) << desktop_.describe();
    desktop_.shot(stage, "title-fullscreen");

    expectOnlyTheStage(stage);
    pad.hold("guide");
    const auto left = Clock::now();
    EXPECT_EQ(ended(), 0);
    const double toExit = millisecondsSince(left);
    std::printf("front-end launch: start to title %.0f ms, Guide to exit %.0f ms\n", toTitle, toExit);
    EXPECT_LT(toExit, 5000) << "the program is to end within a second or two";
}

// A credit, a start and scene 1 with the pad alone; Start pauses scene 2, and Guide while paused
// leaves the game and ends the program.
TEST_F(FrontEndTest, ThePadAloneInsertsACreditStartsPlaysPausesAndLeavesWithGuide) {
    const VirtualPad pad(folder_.path() / "pad-state");
    start({"--fullscreen", "--joystick", (folder_.path() / "demo.trv").string()}, pad.environment());
    const WindowId stage = title();
    desktop_.watchInside(stage);
    std::size_t screens = 0;
    const Image noCredit = desktop_.grab(stage, kTopStrip);
    pad.hold("back");
    waitUntil("\"Credit(s) 1\" from Back", 20s, [&] { return desktop_.grab(stage, kTopStrip).changedPixels(noCredit) > 10; });
    desktop_.shot(stage, "one-credit");
    pad.hold("");
    pad.hold("start");
    desktop_.waitForNewChild(screens, 30s);
    waitUntil("the game screen", 20s, [&] { return desktop_.caption(stage) == programCaption(); });
    pad.hold("");
    const auto opened = Clock::now();
    // Scene 1: Up in the window from 3 to 5 s; held from a second before until after it.
    std::this_thread::sleep_until(opened + 2s);
    pad.hold("dpup");
    std::this_thread::sleep_until(opened + 6s);
    desktop_.shot(stage, "scene1-up");
    pad.hold("");
    desktop_.waitForNewChild(screens, 30s);  // scene 2: scene 1 was passed
    desktop_.shot(stage, "scene2");
    EXPECT_TRUE(fillsTheScreen(stage));
    expectOnlyTheStage(stage);

    // Start pauses: the picture stands still; Guide while paused leaves, and the program ends.
    pad.hold("start");
    Image before = desktop_.grab(stage, kGameVideo);
    waitUntil("the picture to stand still", 20s, [&] {
        std::this_thread::sleep_for(300ms);
        const Image now = desktop_.grab(stage, kGameVideo);
        return now.changedPixels(std::exchange(before, now)) == 0;
    });
    desktop_.shot(stage, "paused");
    pad.hold("");
    pad.hold("guide");
    const auto left = Clock::now();
    EXPECT_EQ(ended(), 0);
    std::printf("front-end launch: Guide while paused in a scene to exit %.0f ms\n", millisecondsSince(left));
}

// Without --joystick the input is the one remembered: the pad's Guide leaves the title.
TEST_F(FrontEndTest, AGameGivenTakesTheRememberedInput) {
    const VirtualPad pad(folder_.path() / "pad-state");
    fs::create_directories(home_ / ".config" / "tarvo");
    std::ofstream(home_ / ".config" / "tarvo" / "tarvo.conf") << "[input]\nmode=joystick\n";
    start({(folder_.path() / "demo.trv").string()}, pad.environment());
    title();
    pad.hold("guide");
    EXPECT_EQ(ended(), 0);
}

TEST_F(FrontEndTest, AGameThatCannotBePlayedEndsTheProgramAtOnceWithOneLine) {
    const fs::path game = folder_.path();
    std::ofstream(game / "bad.trv") << "game_name Broken\r\nlives many\r\nscene demo-scene1.txt\r\n";
    std::ofstream(game / "empty.trv") << "game_name Nothing\r\n";
    const struct {
        std::string environment, arguments;
        int status;
        std::string names;  // in the first line on the standard error
        std::size_t lines;
    } cases[] = {
        {"", quoted((game / "missing.trv").string()), 2, (game / "missing.trv").string(), 1},
        {"", quoted((game / "bad.trv").string()), 3, (game / "bad.trv").string(), 1},
        {"", "--fullscreen " + quoted((game / "empty.trv").string()), 3, "names no scene", 1},
        {"env -u DISPLAY", quoted((game / "demo.trv").string()), 4, "no display", 1},
        {"", "--volume 500 demo.trv", 1, "--volume", 2},  // and "Try 'tarvo --help' ..."
        {"", "a.trv b.trv", 1, "one too many", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const auto started = Clock::now();
        // The standard error alone, then the status.
        const std::string output =
            shell("cd " + quoted(game.string()) + " && env -u XDG_CONFIG_HOME -u XDG_DATA_HOME HOME=" +
                      quoted(home_.string()) + " " + c.environment + " timeout 20 " +
                      quoted(folder_.program().string()) + " " + c.arguments + " 2>&1 >/dev/null; echo \"status $?\"",
                  true);
        EXPECT_LT(millisecondsSince(started), 10000);
        const std::size_t statusAt = output.rfind("status ");
        ASSERT_NE(statusAt, std::string::npos) << output;
        EXPECT_EQ(output.substr(statusAt), "status " + std::to_string(c.status) + "\n");
        const std::string said = output.substr(0, statusAt);
        EXPECT_EQ(said.substr(0, said.find('\n')).find(c.names) != std::string::npos, true) << said;
        EXPECT_EQ(static_cast<std::size_t>(std::count(said.begin(), said.end(), '\n')), c.lines) << said;
    }
    EXPECT_FALSE(fs::exists(home_)) << "nothing was written for a game that was not played";
}

// F11 and a volume step in one run are saved as they are made and there in the next; a garbage
// settings file gives the defaults and one warning, and is replaced.
TEST_F(FrontEndTest, FullscreenAndVolumeAreKeptForTheNextRunAndAGarbageSettingsFileIsPassedOver) {
    const fs::path settings = home_ / ".config" / "tarvo" / "tarvo.conf";
    const std::string game = (folder_.path() / "demo.trv").string();
    start({game});
    WindowId stage = title();
    EXPECT_FALSE(fillsTheScreen(stage));
    desktop_.key("F11");
    waitUntil("fullscreen", 10s, [&] { return fillsTheScreen(stage); });
    desktop_.key("0");  // 50 + 10
    waitUntil("the volume saved while the program runs", 20s,
              [&] { return readFile(settings).find("volume=60") != std::string::npos; });
    ASSERT_EQ(leaveTitle(), 0);
    const std::string first = readFile(settings);
    EXPECT_NE(first.find("fullscreen=true"), std::string::npos) << first;
    EXPECT_NE(first.find("volume=60"), std::string::npos) << first;

    start({game});
    stage = title();
    EXPECT_TRUE(fillsTheScreen(stage)) << desktop_.describe();
    desktop_.shot(stage, "second-run-fullscreen");
    desktop_.key("9");  // from the 60 kept
    ASSERT_EQ(leaveTitle(), 0);
    EXPECT_NE(readFile(settings).find("volume=50"), std::string::npos) << readFile(settings);

    std::ofstream(settings, std::ios::binary) << "\x01\x02 garbage\n[sound]\nvolume=loud\n[stage]\nfullscreen=perhaps\n";
    start({game});
    stage = title();
    EXPECT_FALSE(fillsTheScreen(stage)) << "the defaults";
    ASSERT_EQ(leaveTitle(), 0);
    const std::string said = readFile(log());
    std::size_t warnings = 0;
    for (std::size_t at = said.find("the settings file"); at != std::string::npos; at = said.find("the settings file", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << said;
    EXPECT_EQ(readFile(settings).find("garbage"), std::string::npos) << "the garbage stays, to be reported again";
}

// A game in the user's own games folder, beside a program that has none: listed, played, and
// selected as the last game in the settings.
TEST_F(FrontEndTest, AGameInTheUsersDataFolderIsListedAndPlays) {
    const ProgramFolder bare(false);
    const fs::path shelved = home_ / ".local" / "share" / "tarvo" / "games" / "x";
    generateDemo(shelved);
    program_ = std::make_unique<Process>(std::vector<std::string>{bare.program().string()}, server_.display(), log());
    const WindowId menu = desktop_.waitForNewWindow(exactly(programCaption()), mapped_, 60s);
    desktop_.focus(menu);
    desktop_.shot(menu, "menu-with-the-users-game");
    desktop_.click(menu, 28, 64);  // the list's first row
    desktop_.key("alt+p");
    const WindowId stage = title();
    desktop_.shot(stage, "the-users-game");
    desktop_.keyDown("Escape");
    const WindowId again = desktop_.waitForNewWindow(exactly(programCaption()), mapped_, 30s);
    desktop_.keyUp("Escape");
    desktop_.focus(again);
    desktop_.key("alt+q");
    ASSERT_EQ(ended(), 0);
    const std::string settings = readFile(home_ / ".config" / "tarvo" / "tarvo.conf");
    EXPECT_NE(settings.find("lastgame=" + (shelved / "demo.trv").string()), std::string::npos) << settings;
}

// A game whose folder the player cannot write keeps its record in the player's data folder,
// says so once, and shows it the next time.
TEST_F(FrontEndTest, AReadOnlyGameFolderKeepsItsHighScoreInTheDataFolder) {
    const fs::path game = folder_.path() / "ro";
    generateDemo(game);
    std::ofstream(game / "mini.trv") << "game_name Tarvo Demo\r\nending_file demo-movies.mp4 8.0 9.0\r\n"
                                        "highscore_file mini.hi\r\nscene mini.txt\r\n";
    std::ofstream(game / "mini.txt") << "videofile demo-scene1.mp4\r\nstarttime 0.0\r\nendtime 4.0\r\n"
                                        "event 1.0 3.0 - UP!\r\nif_entry U\r\nscoremod 200\r\nend_entry\r\nend_event\r\n";
    fs::permissions(game, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Root writes anywhere: the program then runs as nobody, with a home that nobody owns, beside
    // its log in the program's folder, which nobody can reach wherever the build lies.
    std::vector<std::string> command{folder_.program().string(), "--fullscreen", (game / "mini.trv").string()};
    fs::path log = this->log();
    if (::geteuid() == 0) {
        command.insert(command.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        log = folder_.path() / "as-nobody" / "tarvo.log";
        fs::create_directories(log.parent_path() / "home");
        fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        shell("chown -R 65534:65534 " + quoted(log.parent_path().string()));
    }
    const fs::path scores = log.parent_path() / "home" / ".local" / "share" / "tarvo" / "scores";
    const auto record = [&] {
        std::error_code ec;
        for (fs::directory_iterator it(scores, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().filename().string().ends_with("-mini.hi")) return readFile(it->path());
        return std::string();
    };
    // The start screen, key 1 and 2, the game screen with its score line drawn.
    const auto playFromTitle = [&](WindowId stage) {
        const Image noCredit = desktop_.grab(stage, kTopStrip);
        desktop_.keyDown("1");
        waitUntil("a credit", 20s, [&] { return desktop_.grab(stage, kTopStrip).changedPixels(noCredit) > 10; });
        desktop_.keyUp("1");
        desktop_.keyDown("2");
        waitUntil("the game screen", 30s, [&] { return desktop_.caption(stage) == programCaption(); });
        desktop_.keyUp("2");
        waitUntil("the score line", 20s, [&] { return desktop_.grab(stage, kTopStrip).yellowPixels() > 300; });
        return desktop_.grab(stage, kTopStrip);
    };

    program_ = std::make_unique<Process>(command, server_.display(), log);
    const WindowId box = desktop_.waitForNewWindow("^Tarvo$", mapped_, 60s);
    desktop_.shot(box, "where-the-score-is-kept");
    desktop_.focus(box);
    desktop_.key("Return");
    WindowId stage = title();
    desktop_.keyDown("Up");  // held when the window opens: it counts
    const Image noRecord = playFromTitle(stage);
    waitUntil("the record in the data folder", 60s, [&] { return record() == "200\r\n"; }, 200);
    desktop_.keyUp("Up");
    waitUntil("the start screen again", 30s, [&] { return desktop_.caption(stage) == "Tarvo Demo"; });
    ASSERT_EQ(leaveTitle(), 0);
    EXPECT_FALSE(fs::exists(game / "mini.hi"));

    program_ = std::make_unique<Process>(command, server_.display(), log);
    stage = title();
    const Image withRecord = playFromTitle(stage);
    desktop_.shot(stage, "next-run-shows-the-record");
    EXPECT_GT(withRecord.changedPixels(noRecord), 20) << "\"Hi: 200\" where \"Hi: 0\" stood";
    desktop_.key("p");
    desktop_.key("Escape");
    ASSERT_EQ(ended(), 0);
    const std::string said = readFile(log);
    EXPECT_EQ(said.find("cannot be written"), said.rfind("cannot be written")) << "said more than once: " << said;
    EXPECT_NE(said.find("cannot be written"), std::string::npos) << said;
}

}  // namespace
}  // namespace tarvo::e2e
