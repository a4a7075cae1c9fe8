// Scene scripts: how lines are stored, which event becomes current, when its window opens and
// closes, and what a faulty script or video does.
#include <string>
#include <vector>

#include "game/program.h"
#include "game/scene_player.h"
#include "player_rig.h"

namespace tarvo::testing {
namespace {

std::vector<std::int64_t> linesOf(const std::vector<TraceRecord>& records) {
    std::vector<std::int64_t> lines;
    for (const TraceRecord& record : records) lines.push_back(record.number("line"));
    return lines;
}

TEST_F(PlayerTest, WindowIncludesBothEndsOnTheVideoPosition) {
    scenes({"videofile v.avi\nstarttime 19\nendtime 23\n"
            "event 20.0 21.5 x JUMP!\nif_miss\nscoremod 10\nend_entry\nend_event\n"});
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));

    const auto windows = trace.of("window");
    ASSERT_EQ(windows.size(), 2u);
    // Position 20.000 exactly is inside; 21.500 exactly still is; 21.501 is past.
    EXPECT_EQ(windows[0].t, at(20.0, 19));
    EXPECT_TRUE(windows[0].flag("open"));
    EXPECT_EQ(windows[1].t, at(21.5, 19) + 1);
    EXPECT_FALSE(windows[1].flag("open"));
    const auto resolves = trace.of("resolve");
    ASSERT_EQ(resolves.size(), 1u);
    EXPECT_EQ(resolves[0].t, at(21.5, 19) + 1);
    EXPECT_EQ(resolves[0].number("line"), 4);

    EXPECT_EQ(textsOf("lblHint"), (std::vector<std::string>{"JUMP!", ""}));
    EXPECT_EQ(textsOf("lblEvent"), (std::vector<std::string>{"EVENT", ""}));
    EXPECT_EQ(rig.game.score, 10);
}

struct ChoiceCase {
    const char* name;
    std::string script;
    std::vector<std::int64_t> windows;   // event lines whose window opened, in order
    std::vector<std::int64_t> resolved;  // event lines resolved, in order
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.name; }

class EventChoice : public PlayerTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(EventChoice, FollowsTheScriptTable) {
    scenes({"videofile v.avi\n" + GetParam().script});
    play();
    EXPECT_EQ(linesOf(trace.of("resolve")), GetParam().resolved);
    std::vector<TraceRecord> opened;
    for (const TraceRecord& record : trace.of("window"))
        if (record.flag("open")) opened.push_back(record);
    EXPECT_EQ(linesOf(opened), GetParam().windows);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, EventChoice,
    ::testing::Values(
        // At position 0 the first event in file order that starts later wins, not the soonest;
        // after it, the event at 20 s lies behind the position and is never chosen.
        ChoiceCase{"FirstInFileOrder",
                   "starttime 19\nendtime 21.5\nevent 21 21.2 x\nend_event\n"
                   "event 20 20.2 x\nend_event\n",
                   {4}, {4}},
        ChoiceCase{"StartEqualToPositionIsPassedOver",
                   "endtime 1.5\nevent 0 1 x\nend_event\nevent 0.01 1 x\nend_event\n", {5}, {5}},
        ChoiceCase{"BlankCommentAndHeaderLinesKeepTheirNumbers",
                   "; the bridge\nstarttime 0.5\nendtime 3\n\nevent 1.0 1.5 x JUMP!\n"
                   "if_entry U\nscoremod 500\nend_entry\nend_event\n",
                   {6}, {6}},
        // Chosen at load time (position 0); once the video is at 5 s the window has passed.
        ChoiceCase{"EventBeforeTheSceneStartIsResolvedAtOnce",
                   "starttime 5\nendtime 5.5\nevent 1 2 x\nend_event\n", {}, {4}},
        // Nothing pending, and the marker of that opens no window.
        ChoiceCase{"TabStartedLineIsNoEvent", "endtime 2\n\tevent 0.5 1 x\nend_event\n", {}, {}},
        ChoiceCase{"SpacesThenSemicolonIsAComment",
                   "endtime 2\n   ; event 0.2 0.3 x\nevent 0.5 1 x\nend_event\n", {4}, {4}},
        ChoiceCase{"HeadersInCapitalsAndLastOneWins",
                   "STARTTIME 9\nEndTime 2\nstarttime 1\nendtime 3\nevent 2 2.5\nend_event\n",
                   {6}, {6}},
        // Its window opens, but 200 is the number that means "no event", so it is never
        // resolved.
        ChoiceCase{"EventOnLine200IsNeverResolved",
                   "endtime 2\n" + std::string(197, '\n') + "event 0.5 1 x\n", {200}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, WithoutEndTimeTheSceneEndsAtTheFirstTickAfterConnecting) {
    scenes({"videofile v.avi\nevent 0.5 1 x\nend_event\n"});
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    EXPECT_EQ(rig.sim.now(), kConnect);
    EXPECT_TRUE(trace.of("window").empty());
}

// With nothing pending the event is the marker 200, 0 to 0: no window at position 0, so no
// "EVENT", and a key held there is no input.
TEST_F(PlayerTest, TheNoFurtherEventMarkerOpensNoWindowAndRecordsNoInput) {
    scenes({"videofile v.avi\nendtime 0.5\n"});
    rig.sim.keyDownAt(0, platform::VK_SPACE);
    play();
    EXPECT_TRUE(trace.of("window").empty());
    EXPECT_TRUE(trace.of("input").empty());
    EXPECT_TRUE(trace.of("resolve").empty());
    EXPECT_TRUE(textsOf("lblEvent").empty() || textsOf("lblEvent") == std::vector<std::string>{""});
}

TEST_F(PlayerTest, PositionReadOutsFollowThePlayer) {
    scenes({"videofile v.avi\nstarttime 2\nendtime 2.01\n"});
    play();
    const auto shown = textsOf("lblTimer");
    ASSERT_FALSE(shown.empty());
    // Read before the move to the start in the tick that makes it; the scene ends at 2.010.
    EXPECT_EQ(shown.front(), "0.000");
    EXPECT_EQ(shown.back(), "2.010");
    // The copy is not updated while the position is 0; the file opens at the scene's start.
    const auto copied = textsOf("lblEndTime");
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(copied.front(), "2.000");
    EXPECT_EQ(copied.back(), "2.010");
}

TEST_F(PlayerTest, ScriptWithoutVideofilePlaysThePreviousSceneVideoFromItsOwnStart) {
    scenes({"videofile v.avi\nendtime 0.2\n",
            "starttime 7\nendtime 7.5\nevent 7.2 7.3\nif_miss\nscoremod 1\nend_entry\nend_event\n"});
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Game, ScreenId::Start}));
    EXPECT_EQ(rig.scene.videoPath, rig.path("v.avi"));
    EXPECT_TRUE(rig.sim.messages().empty());
    EXPECT_EQ(rig.game.score, 1);
    EXPECT_EQ(rig.game.sceneIndex, 2);
}

TEST_F(PlayerTest, WindowTraceComesInPairsAlsoWhenASceneEndsInsideAWindow) {
    scenes({"videofile v.avi\nendtime 1.5\nevent 1 2 x\nend_event\n",
            "endtime 1.5\nevent 0.5 1 x\nend_event\n"});
    play();
    const auto windows = trace.of("window");
    ASSERT_EQ(windows.size(), 4u);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        EXPECT_EQ(windows[i].flag("open"), i % 2 == 0) << i;
        EXPECT_EQ(windows[i].number("line"), i < 2 ? 3 : 2) << i;
    }
    EXPECT_EQ(windows[1].t, at(1.5));  // closed with the first scene's screen
}

struct FaultCase {
    const char* name;
    std::string script;  // "" : the scene's script file is missing
    std::vector<std::string> named;  // what the message must name
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class ScriptFault : public PlayerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ScriptFault, IsReportedAndEndsTheGameWithoutAContinue) {
    scenes({GetParam().script});
    if (GetParam().script.empty()) rig.game.currentScene = rig.game.sceneFiles[1] = "nope.txt";
    rig.game.continuesLeft = 2;
    rig.game.score = 40;
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_EQ(rig.sim.messages()[0].title, kProgramName);
    for (const std::string& part : GetParam().named)
        EXPECT_NE(rig.sim.messages()[0].text.find(part), std::string::npos)
            << rig.sim.messages()[0].text << " lacks " << part;
    EXPECT_EQ(rig.game.continuesLeft, 2);
    EXPECT_EQ(rig.game.score, 40);
    EXPECT_TRUE(trace.of("resolve").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptFault,
    ::testing::Values(
        FaultCase{"MissingScript", "", {"nope.txt"}},
        FaultCase{"StoredLineAbove200",
                  "videofile v.avi\n" + std::string(199, '\n') + "; fine\nscoremod 1\n",
                  {"s1.txt", "line 202"}},
        // Only ";" makes a comment: any other first word is stored, and counts.
        FaultCase{"CommentWordAbove200", "videofile v.avi\n" + std::string(199, '\n') + "# a note\n",
                  {"s1.txt", "line 201"}},
        FaultCase{"StartTimeNotANumber", "videofile v.avi\nstarttime soon\n",
                  {"s1.txt", "line 2", "soon"}},
        FaultCase{"EndTimeWithEquals", "videofile v.avi\nendtime =5\n", {"s1.txt", "line 2"}},
        FaultCase{"EventStartNotANumber", "videofile v.avi\nendtime 3\nevent x1 2\n",
                  {"s1.txt", "line 3"}},
        FaultCase{"VideoCannotBeOpened", "videofile gone.avi\nendtime 3\n",
                  {"s1.txt", "line 1", "gone.avi"}},
        FaultCase{"NoVideoInTheWholeRun", "endtime 3\n", {"s1.txt", "videofile"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, LinesAbove200ThatAreNotStoredAreFine) {
    scenes({"videofile v.avi\n" + std::string(205, '\n') + "; a note\nendtime 0.1\n"});
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    EXPECT_TRUE(rig.sim.messages().empty());
}

TEST_F(PlayerTest, FaultGoesToTheAttractMovieWhenThereIsOne) {
    scenes({"videofile v.avi\nstarttime ?\n"});
    rig.game.attractFile = "attract.avi";
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Movie}));
    EXPECT_EQ(rig.game.movieMode, MovieMode::Attract);
}

TEST_F(PlayerTest, GameWithoutScenesSaysSoAndReturns) {
    rig.game.sceneCount = 0;
    rig.game.attractFile = "attract.avi";
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Movie}));
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_NE(rig.sim.messages()[0].text.find("no scenes"), std::string::npos);
    EXPECT_EQ(rig.game.sceneIndex, 0);
}

}  // namespace
}  // namespace tarvo::testing
