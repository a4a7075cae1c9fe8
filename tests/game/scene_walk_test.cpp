// The scene walk on its own, with a host that writes down what the walk asks of it: the walk
// over every block that the checker relies on, against the resolution that the game screen runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scene_script.h"
#include "game/scene_walk.h"

namespace tarvo {
namespace {

class Notebook : public SceneHost {
public:
    std::vector<std::string> calls;
    double at = 0;

    double position() override { return at; }
    void seek(double seconds) override {
        at = seconds;
        calls.push_back("seek " + std::to_string(static_cast<int>(seconds)));
    }
    void playSegment(double, double to) override {
        at = to;
        calls.push_back("play to " + std::to_string(static_cast<int>(to)));
    }
    void showMessage(const std::string& text) override { calls.push_back("message " + text); }
    void scoreOrLivesChanged() override { calls.push_back("score or lives"); }
    void windowOpened(int, const std::string&) override {}
    void windowClosed() override {}
    void eventResolved(int, const std::string&) override {}
    void actionRun(std::string_view, const std::string&) override {}
    void authorReport(int line, const std::string&) override { calls.push_back("report " + std::to_string(line)); }
    std::vector<std::vector<double>> hints;
    void seekTargetsAhead(const std::vector<double>& seconds) override { hints.push_back(seconds); }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

class SceneWalkTest : public ::testing::Test {
protected:
    void load(const std::string& script) { walk.setLines(parseSceneScript(lines(script)).lines); }

    GameState game;
    ScenePlayer scene;
    Notebook host;
    SceneWalk walk{game, scene, host};
};

// Line 1 is the event; a failing action, a second block and an event end written in capitals.
const std::string kScript =
    "event 1 2\n"
    "if_entry 1\njump 5\nplay 6 soon\nmessage Hit\nend_entry\n"
    "if_miss\nlifemod -1\nplay 8 9\nEnd_Event\n"
    "if_entry 2\nscoremod lots\njump 12\n";

TEST_F(SceneWalkTest, EveryBlockWalkGoesPastFailingActionsToWhereTheWalkEnds) {
    load(kScript);
    walk.walkEveryBlock(1);
    // Both blocks run; the play without an end number still moved the video; the walk runs on
    // past "End_Event" (only "end_event" ends it) into the last block and stops past line 200.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"seek 5", "seek 6", "message Hit", "score or lives", "seek 8",
                                                    "play to 9", "seek 12"}));
    EXPECT_EQ(game.lives, -1);
}

TEST_F(SceneWalkTest, ResolutionStopsAtTheFirstFailingAction) {
    load(kScript);
    scene.inputKey = "1";
    try {
        walk.resolveEvent(1);
        FAIL() << "the play without an end number should fail";
    } catch (const SceneError& error) {
        EXPECT_EQ(error.line(), 4);
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"seek 5", "seek 6"}));
}

TEST_F(SceneWalkTest, WindowPassResolvesOncePassedAndReportsTheFault) {
    load(kScript);
    walk.findNextEvent();
    ASSERT_EQ(scene.eventLine, 1);
    walk.windowPass(1.5);
    EXPECT_EQ(scene.eventOpen, kTrue);
    scene.inputKey = "1";
    host.at = 2.5;
    walk.windowPass(host.at);
    EXPECT_EQ(scene.eventOpen, kFalse);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"seek 5", "seek 6", "report 4"}));
    // The resolved event is not chosen again; the input and the match are gone.
    EXPECT_EQ(scene.eventLine, kSceneLineSlots);
    EXPECT_TRUE(scene.inputKey.empty());
}

// The seek targets the host is told: those of the blocks that the recorded input would run
// first, then the rest, each once; told again only when the event or the input changes.
TEST_F(SceneWalkTest, SeekTargetsFollowTheRecordedInput) {
    load("event 1 2\n"
         "if_entry 1\njump 5\nplay 6 7\nend_entry\n"
         "if_miss\nlifemod -1\njump 8\nend_entry\n"
         "if_entry 2\njump 5\nplay 12 13\nend_entry\nend_event\n"
         "event 20 21\nif_miss\nend_entry\nend_event\n");
    walk.findNextEvent();
    const std::vector<std::vector<double>> expected = {
        {8, 5, 6, 12},  // nothing recorded yet: the miss block first
        {5, 6, 8, 12},  // "1" recorded
        {8, 5, 12, 6},  // "2": the miss block before it runs too; the position 5 once
        {},             // the next event seeks nowhere
    };
    walk.windowPass(1.5);
    walk.windowPass(1.6);  // nothing changed: not told again
    scene.inputKey = "1";
    walk.windowPass(1.7);
    scene.inputKey = "2";
    walk.windowPass(1.8);
    host.at = 2.5;
    walk.windowPass(host.at);
    EXPECT_EQ(host.hints, expected);
    EXPECT_EQ(scene.eventLine, 15);
    // The hint reads the lines only: the resolution's own walk is unchanged.
    EXPECT_EQ(host.calls,
              (std::vector<std::string>{"score or lives", "seek 8", "seek 5", "seek 12", "play to 13"}));
}

}  // namespace
}  // namespace tarvo
