// Whole games on the simulated desktop, every screen real: from the menu through the title
// loop, the scenes, continues, the ending and credits, and back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "front_end.h"

namespace tarvo::testing {
namespace {

// Each screen opening with the numbers the game had at that moment.
struct Opening {
    std::string screen;
    std::string detail;  // the movie mode or the scene
    std::int32_t score;
    std::int16_t lives;
    std::int16_t credits;
};

class OpeningTrace : public Observer {
public:
    explicit OpeningTrace(const GameState& game) : game_(game) {}
    void observe(const Observation& observation) override {
        const TraceRecord record = recordOf(0, observation);
        if (record.kind == "open") {
            const std::string mode = record.text("mode");
            openings.push_back({record.text("screen"), mode.empty() ? record.text("scene") : mode,
                                game_.score, game_.lives, game_.credits});
        }
        if (record.kind == "save") saves.push_back(record.number("value"));
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& o : openings) out.push_back(o.detail.empty() ? o.screen : o.screen + ":" + o.detail);
        return out;
    }
    std::vector<Opening> openings;
    std::vector<std::int64_t> saves;

private:
    const GameState& game_;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scene of one second with one event whose miss runs the given actions.
std::string scene(const std::string& video, const std::string& onMiss) {
    return "videofile " + video + "\r\nstarttime 0\r\nendtime 1\r\nevent 0.2 0.4 x GO!\r\n"
           "if_miss\r\n" + onMiss + "end_entry\r\nend_event\r\n";
}

class RoadTest : public ::testing::Test {
protected:
    RoadTest() : trace(rig.game) {
        rig.ctx.observer = &trace;
        for (const char* video : {"title.avi", "end.avi", "cred.avi", "s1.avi", "s2.avi"})
            rig.touch(video);
    }
    sim::SimWindow& menu() { return *rig.sim.window("frmMainMenu"); }
    void playAt(std::int64_t t, const std::string& game) {
        rig.sim.at(t, [this, game] {
            menu().fileList("fileGames")->select(game);
            menu().button("cmdPlay")->click();
        });
    }
    void pressAt(std::int64_t t, int key) {
        rig.sim.keyDownAt(t, key);
        rig.sim.keyUpAt(t + 50, key);
    }
    // Back to the menu with Esc, then the menu's close box ends the program.
    void leaveAt(std::int64_t t) {
        pressAt(t, platform::VK_ESCAPE);
        rig.sim.at(t + 100, [this] { menu().userClose(); });
    }
    void run() {
        rig.runReal(ScreenId::MainMenu,
                    {ScreenId::MainMenu, ScreenId::Game, ScreenId::Movie, ScreenId::Start,
                     ScreenId::Continue},
                    60'000);
        EXPECT_FALSE(rig.sim.timeLimitReached());
    }

    SimRig rig;
    OpeningTrace trace;
};

TEST_F(RoadTest, FromTheTitleLoopThroughEverySceneToTheEndingAndBack) {
    rig.write("harbor.trv",
              "game_name Harbor Run\r\nlives 2\r\ncontinues 1\r\n"
              "attract_file title.avi 0 1\r\nending_file end.avi 0 0.5\r\n"
              "credits_file cred.avi 0 0.5\r\nhighscore_file harbor.hi\r\n"
              "scene s1.txt\r\nscene s2.txt\r\n");
    rig.write("s1.txt", scene("s1.avi", "scoremod 100\r\n"));
    rig.write("s2.txt", scene("s2.avi", "scoremod 150\r\n"));
    std::string fileDuringGame;
    playAt(5, "harbor.trv");
    pressAt(100, platform::VK_1);
    pressAt(200, platform::VK_2);
    rig.sim.at(1500, [&] { fileDuringGame = readFile(rig.path("harbor.hi")); });
    leaveAt(5000);
    run();

    EXPECT_EQ(trace.names(),
              (std::vector<std::string>{"frmMainMenu", "frmShowMovie:Attract", "frmMain:s1.txt",
                                        "frmMain:s2.txt", "frmShowMovie:Ending",
                                        "frmShowMovie:Credits", "frmShowMovie:Attract",
                                        "frmMainMenu"}));
    EXPECT_EQ(trace.openings[2].credits, 0);  // one credit in, one taken by the start
    EXPECT_EQ(trace.openings[2].lives, 2);
    EXPECT_EQ(trace.openings[4].score, 250);
    EXPECT_EQ(fileDuringGame, "0\r\n");
    EXPECT_EQ(readFile(rig.path("harbor.hi")), "250\r\n");
    EXPECT_EQ(trace.saves, std::vector<std::int64_t>{250});
    EXPECT_EQ(rig.game.hiScore, 250);  // read back by the movies after the ending
}

// Lives lost with a continue left: the continue screen; key 2 plays the same scene again
// with fresh lives and the score at 0, or the countdown runs out into the title loop.
TEST_F(RoadTest, ContinuesAfterTheLastLife) {
    const struct {
        const char* name;
        bool continueKey;
        std::vector<std::string> road;
    } cases[] = {
        {"Key2Continues", true,
         {"frmMainMenu", "frmShowMovie:Attract", "frmMain:s2.txt", "frmGenericContinue",
          "frmMain:s2.txt", "frmShowMovie:Attract", "frmMainMenu"}},
        {"CountdownRunsOut", false,
         {"frmMainMenu", "frmShowMovie:Attract", "frmMain:s2.txt", "frmGenericContinue",
          "frmShowMovie:Attract", "frmMainMenu"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig local;
        OpeningTrace localTrace(local.game);
        local.ctx.observer = &localTrace;
        for (const char* video : {"title.avi", "s1.avi", "s2.avi"}) local.touch(video);
        local.write("harbor.trv",
                    "game_name Harbor Run\r\nlives 1\r\ncontinues 1\r\nhighscore_file harbor.hi\r\n"
                    "attract_file title.avi 0 1\r\nscene s1.txt\r\nscene s2.txt\r\n");
        local.write("s1.txt", scene("s1.avi", "scoremod 100\r\n"));
        local.write("s2.txt", scene("s2.avi", "scoremod 50\r\nlifemod -1\r\n"));
        // A game that reached the second scene last time: a new one starts at the first.
        local.game.sceneIndex = 2;
        auto& sim = local.sim;
        sim.at(5, [&] {
            sim.window("frmMainMenu")->fileList("fileGames")->select("harbor.trv");
            sim.window("frmMainMenu")->button("cmdPlay")->click();
        });
        sim.keyDownAt(100, platform::VK_2);
        sim.keyUpAt(150, platform::VK_2);
        if (c.continueKey) {
            sim.keyDownAt(3000, platform::VK_2);
            sim.keyUpAt(3050, platform::VK_2);
        }
        sim.keyDownAt(20'000, platform::VK_ESCAPE);
        sim.keyUpAt(20'050, platform::VK_ESCAPE);
        sim.at(20'100, [&] { sim.window("frmMainMenu")->userClose(); });
        local.runReal(ScreenId::MainMenu,
                      {ScreenId::MainMenu, ScreenId::Game, ScreenId::Movie, ScreenId::Start,
                       ScreenId::Continue},
                      60'000);

        // The first scene is played, then the second where the life is lost.
        std::vector<std::string> road = localTrace.names();
        road.erase(std::remove(road.begin(), road.end(), "frmMain:s1.txt"), road.end());
        EXPECT_EQ(road, c.road);
        EXPECT_EQ(localTrace.openings[2].screen, "frmMain");
        EXPECT_EQ(localTrace.openings[2].detail, "s1.txt");
        EXPECT_EQ(local.game.continuesLeft, 0);
        EXPECT_EQ(readFile(local.path("harbor.hi")), "0\r\n") << "a lost game saves no high score";
        if (c.continueKey) {
            const Opening& replay = localTrace.openings[5];
            EXPECT_EQ(replay.detail, "s2.txt");
            EXPECT_EQ(replay.score, 0);
            EXPECT_EQ(replay.lives, 1);
            EXPECT_EQ(replay.credits, -2);  // no credit was ever inserted
        }
    }
}

// The high score is saved only when an ending movie is over: a game won without one keeps the
// file as it was.
TEST_F(RoadTest, AGameWithoutAnEndingMovieSavesNoHighScore) {
    rig.write("plain.trv", "game_name Plain\r\nhighscore_file plain.hi\r\nscene s1.txt\r\n");
    rig.write("s1.txt", scene("s1.avi", "scoremod 10\r\n"));
    playAt(5, "plain.trv");
    pressAt(100, platform::VK_2);
    leaveAt(5000);
    run();
    EXPECT_EQ(trace.names(), (std::vector<std::string>{"frmMainMenu", "frmGenericStart", "frmMain:s1.txt",
                                                       "frmGenericStart", "frmMainMenu"}));
    EXPECT_EQ(trace.openings[3].score, 10);
    EXPECT_EQ(readFile(rig.path("plain.hi")), "0\r\n");
    EXPECT_TRUE(trace.saves.empty());
}

// A game without an attract movie: its title loop is the start screen, also after the ending.
TEST_F(RoadTest, WithoutAnAttractMovieTheStartScreenIsTheTitleLoop) {
    rig.write("plain.trv",
              "game_name Plain\r\nending_file end.avi 0 0.5\r\nscene s1.txt\r\n");
    rig.write("s1.txt", scene("s1.avi", "scoremod 10\r\n"));
    playAt(5, "plain.trv");
    pressAt(100, platform::VK_2);
    leaveAt(5000);
    run();
    EXPECT_EQ(trace.names(),
              (std::vector<std::string>{"frmMainMenu", "frmGenericStart", "frmMain:s1.txt",
                                        "frmShowMovie:Ending", "frmShowMovie:Attract",
                                        "frmGenericStart", "frmMainMenu"}));
    EXPECT_TRUE(rig.sim.messages().empty());
}

}  // namespace
}  // namespace tarvo::testing
