// The real program started as a front end starts it: `tarvo --fullscreen PATH/demo.trv`, with a
// home of its own, on an X display of its own. The game's title fills the screen and the menu
// never shows; the pad alone inserts a credit, starts and plays a scene; leaving ends the
// program with status 0. A game that cannot be played ends it at once with one line and its
// status. Screenshots go to e2e-shots/<test name>/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "e2e/program_folder.h"
#include "e2e/x_desktop.h"
#include "game/program.h"

namespace tarvo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kScreen[] = {1280, 1024};  // the test server's screen
const Rect kWholeScreen{0, 0, kScreen[0], kScreen[1]};
// The credit line, and the score line of the game screen, lie in the screen's top strip.
const Rect kTopStrip{0, 0, kScreen[0], 90};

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
        waitUntil("the title's picture", 30s, [&] { return desktop_.grab(stage, kWholeScreen).isPicture(); });
        desktop_.focus(stage);
        return stage;
    }
    bool fillsTheScreen(WindowId stage) const {
        const Rect r = desktop_.geometry(stage);
        return r.x == 0 && r.y == 0 && r.width == kScreen[0] && r.height == kScreen[1];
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

// A credit, a start and scene 1 with the pad alone; leaving the game in a scene ends the program.
TEST_F(FrontEndTest, ThePadAloneInsertsACreditStartsAndPlaysASceneAndLeavingEndsTheProgram) {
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

    desktop_.key("p");
    desktop_.key("Escape");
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

}  // namespace
}  // namespace tarvo::e2e
