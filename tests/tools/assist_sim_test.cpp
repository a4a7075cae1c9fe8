// tarvo-sim with assists: watch plays a whole game by itself, credit and start included, to
// its ending and credits, as --solve's inputs do; the game's high score is not written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "sim_fixture.h"
#include "tools/check/check_assists.h"
#include "tools/sim/solver.h"

namespace tarvo::tools {
namespace {

using testing::GameFolder;
using testing::standIns;

bool opened(const SimResult& run, const std::string& screen) {
    return std::find(run.opened.begin(), run.opened.end(), screen) != run.opened.end();
}

TEST(SimWatch, PlaysTheDemoToItsEndingAsTheSolverDoes) {
    const std::filesystem::path demo = std::filesystem::path(TARVO_SOURCE_DIR) / "demo/game/demo.trv";
    if (!std::filesystem::exists(demo)) GTEST_SKIP() << "no demo game in this tree";
    SimOptions options;
    options.anyVideo = true;
    options.solverThreads = 1;
    const Solution solved = solve(demo, InputScript{}, options);
    options.assists.watch = true;
    // No input at all: watch inserts the credit and starts the game itself.
    const SimResult watched = runSimulation(demo, InputScript{}, options, nullptr);
    EXPECT_EQ(watched.end, RunEnd::Title);
    EXPECT_TRUE(opened(watched, "frmShowMovie Ending"));
    EXPECT_TRUE(opened(watched, "frmShowMovie Credits"));
    EXPECT_FALSE(opened(watched, "frmGenericContinue"));
    EXPECT_EQ(watched.state.score, solved.final.state.score);
    EXPECT_EQ(watched.state.lives, solved.final.state.lives);
    EXPECT_GT(watched.state.score, 0);
}

// One scene and an ending: Button 1 scores 1000 for a life, Up scores 10, a miss costs a life.
void writeTrapGame(GameFolder& game) {
    game.write("v.avi", "");
    game.write("s.txt",
               "videofile v.avi\nendtime 2\nevent 0.5 1 - GO\nif_entry 1\nscoremod 1000\nlifemod -1\nend_entry\n"
               "if_entry U\nscoremod 10\nend_entry\nif_miss\nlifemod -1\nend_entry\nend_event\n");
    game.write("g.trv", "lives 3\ncontinues 0\nending_file v.avi 3 4\nhighscore_file g.hi\nscene s.txt\n");
}

TEST(SimWatch, TakesTheMoveThatKeepsTheLifeAndWritesNoHighScore) {
    GameFolder game;
    writeTrapGame(game);
    SimOptions options = standIns();
    options.assists.watch = true;
    std::ostringstream trace;
    const SimResult run = runSimulation(game.path("g.trv"), InputScript{}, options, &trace);
    ASSERT_EQ(run.resolutions.size(), 1u);
    EXPECT_EQ(run.resolutions[0].input, "U");
    EXPECT_EQ(run.state.score, 10);
    EXPECT_EQ(run.state.lives, 3);
    EXPECT_EQ(run.end, RunEnd::Title);
    EXPECT_TRUE(testing::linesOf(trace.str(), {"save"}).empty());
    // Without the assist the same score is the game's record.
    options.assists = {};
    const SimResult plain = runSimulation(game.path("g.trv"), testing::script("at 0 tap 1\nat 200 tap 2\nwhen scene s.txt reaches 0.7 s tap Up\n"),
                                          options, &trace);
    EXPECT_EQ(plain.state.score, 10);
    EXPECT_EQ(testing::linesOf(trace.str(), {"save"}).size(), 1u);
}

TEST(SimWatch, TheProgramTakesTheListAndRefusesAWrongOne) {
    GameFolder game;
    writeTrapGame(game);
    std::string out;
    EXPECT_EQ(testing::runCommand(testing::binary("tarvo-sim") + " " + game.path("g.trv").string() +
                                      " --quiet --any-video --assist watch,slow=2",
                                  &out),
              0)
        << out;
    EXPECT_NE(out.find("\"score\":10"), std::string::npos) << out;
    EXPECT_EQ(testing::runCommand("(" + testing::binary("tarvo-sim") + " " + game.path("g.trv").string() +
                                      " --assist slow=5 2>&1)",
                                  &out),
              2);
    EXPECT_NE(out.find("slow= takes 1.5, 2 or 3"), std::string::npos) << out;
}

TEST(CheckAssists, NamesEachWindowsMoveAndTheScenesOneButtonCannotPass) {
    GameFolder game;
    writeTrapGame(game);
    // The second scene's only window takes a life whatever is pressed, and the trap game gives
    // one life here: no move passes it.
    game.write("t.txt", "videofile v.avi\nendtime 3\nevent 1 1.01\nif_miss\nlifemod -1\nend_entry\nend_event\n");
    game.write("g.trv", "lives 1\ncontinues 0\nhighscore_file g.hi\nscene s.txt\nscene t.txt\n");
    bool passes = true;
    std::string failure;
    const auto report = assistsReport(game.path("g.trv"), &passes, &failure);
    ASSERT_TRUE(report) << failure;
    EXPECT_FALSE(passes);
    EXPECT_NE(report->find("s.txt:3: the window 0.5 to 1 s: Up, known 0.5 s before the window opens\n"),
              std::string::npos)
        << *report;
    EXPECT_NE(report->find("s.txt: one button passes it (1 window, no life lost)\n"), std::string::npos) << *report;
    EXPECT_NE(report->find("t.txt:3: the window 1 to 1.01 s: no input"), std::string::npos) << *report;
    EXPECT_NE(report->find("t.txt: no move passes this scene\n"), std::string::npos) << *report;

    std::string out;
    EXPECT_EQ(testing::runCommand(testing::binary("tarvo-check") + " --assists " + game.path("g.trv").string(), &out), 1);
    EXPECT_EQ(out, *report);
    game.write("g.trv", "lives 3\ncontinues 0\nhighscore_file g.hi\nscene s.txt\n");
    EXPECT_EQ(testing::runCommand(testing::binary("tarvo-check") + " --assists " + game.path("g.trv").string(), &out), 0)
        << out;
}

}  // namespace
}  // namespace tarvo::tools
