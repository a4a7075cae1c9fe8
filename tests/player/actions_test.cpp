// Event resolution against the recorded input, and the five actions.
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/program.h"
#include "game/scene_player.h"
#include "player_rig.h"

namespace tarvo::testing {
namespace {

using platform::VK_LEFT;
using platform::VK_SPACE;
using platform::VK_UP;

// One event with its window from 1 s to 2 s on line 3; its blocks follow from line 4.
std::string oneEvent(const std::string& blocks, double endTime = 3) {
    return "videofile v.avi\nendtime " + std::to_string(endTime) + "\nevent 1 2 x\n" + blocks;
}

struct ResolveCase {
    const char* name;
    std::string blocks;
    int key;  // 0: no input
    std::int32_t score;
};
void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.name; }

class Resolution : public PlayerTest, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(Resolution, RunsTheBlocksThatApply) {
    scenes({oneEvent(GetParam().blocks)});
    if (GetParam().key != 0) {
        rig.sim.keyDownAt(at(1.5), GetParam().key);
        rig.sim.keyUpAt(at(1.6), GetParam().key);
    }
    play();
    EXPECT_EQ(rig.game.score, GetParam().score);
    EXPECT_EQ(trace.of("resolve").size(), 1u);
}

const std::string kEntriesThenMiss =
    "if_entry U\nscoremod 1\nend_entry\nif_entry u\nscoremod 10\nend_entry\n"
    "if_miss\nscoremod 100\nend_entry\nend_event\n";
const std::string kCodeless = "if_entry\nscoremod 1\nend_entry\nif_miss\nscoremod 100\nend_entry\nend_event\n";
const std::string kMissFirst = "if_miss\nscoremod 100\nend_entry\nif_entry 1\nscoremod 1\nend_entry\nend_event\n";

INSTANTIATE_TEST_SUITE_P(
    Blocks, Resolution,
    ::testing::Values(
        // Every matching entry runs, codes compared without regard to case.
        ResolveCase{"EveryMatchingEntryRuns", kEntriesThenMiss, VK_UP, 11},
        ResolveCase{"InputWithoutBlockIsAMiss", kEntriesThenMiss, VK_LEFT, 100},
        ResolveCase{"NoInputIsAMiss", kEntriesThenMiss, 0, 100},
        ResolveCase{"CodelessEntryMatchesNoInput", kCodeless, 0, 1},
        ResolveCase{"CodelessEntryIgnoresAnInput", kCodeless, VK_SPACE, 100},
        ResolveCase{"MissBeforeEntriesRunsWhatever", kMissFirst, VK_SPACE, 101},
        ResolveCase{"MissBeforeEntriesNoInput", kMissFirst, 0, 100},
        // The open block runs on through the next event's lines up to an end_entry; the
        // if_entry it passes is no match, so the miss block after it runs as well.
        ResolveCase{"BlockWithoutEndEntry",
                    "if_miss\nscoremod 1\nend_event\nevent 50 51\nif_entry 1\nscoremod 10\n"
                    "end_entry\nif_miss\nscoremod 100\nend_entry\nend_event\n",
                    0, 111},
        ResolveCase{"EventWithoutEndEventWalksOn",
                    "if_miss\nscoremod 1\nend_entry\nevent 50 51\nif_miss\nscoremod 10\n"
                    "end_entry\nend_event\n",
                    0, 11},
        ResolveCase{"EndEventInCapitalsDoesNotEnd",
                    "if_miss\nscoremod 1\nend_entry\nEND_EVENT\nif_miss\nscoremod 10\n"
                    "end_entry\nend_event\n",
                    0, 11},
        ResolveCase{"EndEventWithACommentDoesNotEnd",
                    "if_miss\nscoremod 1\nend_entry\nend_event ; done\nif_miss\nscoremod 10\n"
                    "end_entry\nend_event\n",
                    0, 11},
        ResolveCase{"EndSceneInCapitalsDoesNotEnd",
                    "if_miss\nscoremod 1\nend_entry\nEND_SCENE\nif_miss\nscoremod 10\n"
                    "end_entry\nend_event\n",
                    0, 11},
        ResolveCase{"EndSceneEnds",
                    "if_miss\nscoremod 1\nend_entry\nend_scene\nif_miss\nscoremod 10\n"
                    "end_entry\n",
                    0, 1},
        ResolveCase{"EndEntryInCapitalsEndsTheBlock",
                    "if_miss\nscoremod 1\nEND_ENTRY\nif_entry 1\nscoremod 10\nend_entry\n"
                    "end_event\n",
                    0, 1},
        ResolveCase{"EndEntryWithACommentDoesNotEnd",
                    "if_miss\nscoremod 1\nend_entry ; done\nif_entry 1\nscoremod 10\nend_entry\n"
                    "end_event\n",
                    0, 11},
        // "jump= 0.5" is the one word "jump=0.5": no jump back, so the window comes only once.
        ResolveCase{"BlankAfterEqualsMakesOneWordThatDoesNothing",
                    "if_miss\njump= 0.5\nscoremod 1\nend_entry\nend_event\n", 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct AmountCase {
    const char* name;
    std::string amount;
    std::int32_t scoreBefore;
    std::int32_t scoreAfter;
};
void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

class ScoreAmount : public PlayerTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(ScoreAmount, IsAddedRoundedHalfToEvenAndSaturated) {
    scenes({oneEvent("if_miss\nscoremod " + GetParam().amount + "\nend_entry\nend_event\n")});
    rig.game.score = GetParam().scoreBefore;
    rig.game.hiScore = 0;
    play();
    EXPECT_EQ(rig.game.score, GetParam().scoreAfter);
    EXPECT_EQ(textsOf("lblScore").back(), "Score: " + std::to_string(GetParam().scoreAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, ScoreAmount,
    ::testing::Values(AmountCase{"HalfDown", "2.5", 0, 2}, AmountCase{"HalfUp", "3.5", 0, 4},
                      AmountCase{"NegativeHalf", "-2.5", 0, -2},
                      AmountCase{"NegativeScore", "-500", 100, -400},
                      AmountCase{"SaturatesAtTheTop", "5", INT32_MAX - 1, INT32_MAX},
                      AmountCase{"SaturatesAtTheBottom", "-5", INT32_MIN + 1, INT32_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, ScoreLineShowsTheBetterOfScoreAndHighScore) {
    scenes({oneEvent("if_miss\nscoremod 50\nend_entry\nend_event\n")});
    rig.game.score = 0;
    rig.game.hiScore = 40;
    play();
    // Scene start shows the stored high score; the score beats it after the event.
    EXPECT_EQ(textsOf("lblHiScore"), (std::vector<std::string>{"Hi: 40", "Hi: 50"}));
    EXPECT_EQ(rig.game.hiScore, 40);
    EXPECT_EQ(textsOf("lblLives"), (std::vector<std::string>{"Lives: 3"}));
}

TEST_F(PlayerTest, LifeModChangesLivesAndSaturates) {
    scenes({oneEvent("if_miss\nlifemod 1\nend_entry\nend_event\n")});
    rig.game.lives = 32767;
    play();
    EXPECT_EQ(rig.game.lives, 32767);
    EXPECT_EQ(textsOf("lblLives").back(), "Lives: 32767");
}

TEST_F(PlayerTest, MessageHoldsTheTickUntilClosed) {
    scenes({oneEvent("if_miss\nmessage Watch_out!\nscoremod 1\nend_entry\nend_event\n")});
    rig.sim.messageBoxMs = 500;
    play();
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    EXPECT_EQ(rig.sim.messages()[0].title, kProgramName);
    EXPECT_EQ(rig.sim.messages()[0].text, "Watch_out!");
    const std::int64_t opened = rig.sim.messages()[0].t;
    const auto actions = trace.of("action");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[1].t, opened + 500);
    for (const LabelChange& change : labels)
        EXPECT_FALSE(change.t > opened && change.t < opened + 500 && change.label == "lblTimer")
            << "a tick ran while the box was open";
}

// A box stays open as long as the player likes; the video plays on behind it, and the game goes
// on from wherever it has got to: here past the scene's end, so the scene is over at once.
TEST_F(PlayerTest, MessageOpenPastTheSceneEndEndsTheSceneWhenClosed) {
    scenes({oneEvent("if_miss\nmessage Hold_on\nend_entry\nend_event\n")});
    rig.sim.messageBoxMs = 20'000;
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    ASSERT_EQ(rig.sim.messages().size(), 1u);
    const std::int64_t closed = rig.sim.messages()[0].t + 20'000;
    const auto opens = trace.of("open");
    ASSERT_FALSE(opens.empty());
    EXPECT_GE(opens.back().t, closed);
    EXPECT_LT(opens.back().t, closed + 50) << "the scene did not end right after the box";
}

// The scene's end comes before the window's end: its blocks never run.
TEST_F(PlayerTest, AWindowThatTheSceneEndCutsOffIsNeverSettled) {
    scenes({oneEvent("if_miss\nscoremod 5\nend_entry\nend_event\n", 1.5)});
    rig.game.score = 0;
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    EXPECT_TRUE(trace.of("resolve").empty());
    EXPECT_EQ(rig.game.score, 0);
}

// "play <from> <to>" in the event's miss block holds the tick until the segment is over.
struct PlayCase {
    const char* name;
    std::string segment;
    double videoSeconds;   // 0: the simulated player's usual length
    bool pulledBack;       // something keeps setting the video back to 10 s
    std::int64_t heldFor;  // ms from the play action to the next action
};
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

class PlayAction : public PlayerTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlayAction, HoldsTheTickForTheSegment) {
    const PlayCase& c = GetParam();
    if (c.videoSeconds > 0) rig.sim.mediaDuration = [s = c.videoSeconds](const std::string&) { return s; };
    if (c.pulledBack)
        for (std::int64_t t = at(2) + 100; t < 20000; t += 400)
            rig.sim.at(t, [this] {
                if (auto* w = rig.sim.window("frmMain"); w && w->media("mediaMain"))
                    w->media("mediaMain")->setCurrentPosition(10);
            });
    scenes({oneEvent("if_miss\nplay " + c.segment + "\nscoremod 1\nend_entry\nend_event\n", 2.1)});
    play();
    const auto actions = trace.of("action");
    ASSERT_EQ(actions.size(), 2u);
    for (const LabelChange& change : labels)
        EXPECT_FALSE(change.t > actions[0].t && change.t < actions[1].t && change.label == "lblTimer")
            << "a tick ran during the segment";
    EXPECT_EQ(actions[1].t - actions[0].t, c.heldFor);
}

INSTANTIATE_TEST_SUITE_P(
    Segments, PlayAction,
    ::testing::Values(
        PlayCase{"WaitsUntilThePositionPassesTheSegmentEnd", "10 12", 0, false, 2001},
        PlayCase{"EndBeforeStartEndsAtOnce", "10 5", 0, false, 0},
        PlayCase{"EndsWhenTheVideoRunsOut", "10 60", 11.0, false, 1000},
        // The position never passes the end: the segment's length plus two seconds.
        PlayCase{"EndsAfterTheSegmentLengthPlusTwoSeconds", "10 11", 0, true, 3000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, PlayKeepsTheSegmentEnd) {
    scenes({oneEvent("if_miss\nplay 10 12\nscoremod 1\nend_entry\nend_event\n", 2.1)});
    play();
    EXPECT_DOUBLE_EQ(rig.scene.playUntil, 12);
}

TEST_F(PlayerTest, JumpChoosesTheNextEventFromTheNewPosition) {
    // Jumping into the window of the event at 20 s does not make it current; 25 s is next.
    scenes({"videofile v.avi\nendtime 26.5\n"
            "event 1 2\nif_miss\njump 20.5\nend_entry\nend_event\n"
            "event 20 21\nif_miss\nscoremod 1\nend_entry\nend_event\n"
            "event 25 26\nif_miss\nscoremod 10\nend_entry\nend_event\n"});
    play();
    std::vector<std::int64_t> resolved;
    for (const TraceRecord& record : trace.of("resolve")) resolved.push_back(record.number("line"));
    EXPECT_EQ(resolved, (std::vector<std::int64_t>{3, 13}));
    EXPECT_EQ(rig.game.score, 10);
    EXPECT_EQ(rig.sim.now(), at(2) + 1 + 6000);  // from 20.5 s on to the end at 26.5 s
}

TEST_F(PlayerTest, FailedResolutionCountsAsResolvedAndIsReportedOnce) {
    scenes({oneEvent("if_miss\nscoremod 5\nscoremod lots\nscoremod 1\nend_entry\nend_event\n"
                     "event 2.2 2.4\nif_miss\nscoremod 10\nend_entry\nend_event\n")});
    play();
    const auto& reports = rig.sim.authorReports();
    // The action before the fault stays; the rest of the event does not run; the next event
    // is resolved as usual.
    EXPECT_EQ(rig.game.score, 15);
    EXPECT_EQ(trace.of("resolve").size(), 2u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("s1.txt:6: ", 0), 0u) << reports[0];
}

TEST_F(PlayerTest, WalkPastLine200IsAFailedResolution) {
    scenes({oneEvent("if_miss\nscoremod 5\n")});
    play();
    const auto& reports = rig.sim.authorReports();
    EXPECT_EQ(rig.game.score, 5);
    EXPECT_EQ(trace.of("resolve").size(), 1u);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("s1.txt:200: ", 0), 0u) << reports[0];
}

TEST_F(PlayerTest, BadEventLaterInTheTableLeavesNoEventPending) {
    // The scan after the first resolution meets a start that is no number.
    scenes({oneEvent("if_miss\nscoremod 5\nend_entry\nend_event\nevent soon 3\nend_event\n", 4)});
    play();
    EXPECT_EQ(rig.game.score, 5);
    EXPECT_EQ(trace.of("resolve").size(), 1u);
    EXPECT_EQ(rig.sim.authorReports(),
              (std::vector<std::string>{"s1.txt:8: \"event\" needs a window start in seconds, not \"soon\"."}));
}

// A failure inside a tick that is no fault of the script is not swallowed: the author hears of
// it as of a failed resolution, and the next tick goes on.
TEST_F(PlayerTest, AFailedTickIsReportedAndTheGameGoesOn) {
    scenes({oneEvent("if_miss\nscoremod 5\nend_entry\nend_event\n")});
    const auto recordLabel = rig.sim.onLabelText;
    bool failed = false;
    rig.sim.onLabelText = [&](const std::string& window, const std::string& label, const std::string& text) {
        recordLabel(window, label, text);
        if (label == "lblTimer" && text == "0.500" && !failed) {
            failed = true;
            throw std::logic_error("a label broke");
        }
    };
    play();
    EXPECT_TRUE(failed);
    EXPECT_EQ(rig.sim.authorReports(),
              (std::vector<std::string>{"s1.txt: the playback tick failed: a label broke"}));
    EXPECT_EQ(rig.game.score, 5);
}

TEST_F(PlayerTest, ActionsAreTraced) {
    scenes({oneEvent("if_miss\nscoremod 7\nlifemod -1\nend_entry\nend_event\n")});
    play();
    const auto actions = trace.of("action");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].text("keyword"), "scoremod");
    EXPECT_EQ(actions[0].text("value"), "7");
    EXPECT_EQ(actions[1].text("keyword"), "lifemod");
    EXPECT_EQ(actions[1].text("value"), "-1");
    EXPECT_EQ(trace.of("resolve")[0].text("input"), "");
}

// The input and the match of one event do not carry over to the next: after each resolution
// the recorded input is emptied and no entry has matched.
TEST_F(PlayerTest, EachEventStartsWithoutTheLastOnesInputOrMatch) {
    scenes({"videofile v.avi\nendtime 5\n"
            "event 1 2 x\nif_entry 1\nscoremod 10\nend_entry\nend_event\n"
            "event 3 4 x\nif_entry 1\nscoremod 100000\nend_entry\n"
            "if_miss\nscoremod 1000\nend_entry\nend_event\n"});
    rig.sim.keyDownAt(at(1.5), VK_SPACE);
    rig.sim.keyUpAt(at(1.6), VK_SPACE);
    play();
    EXPECT_EQ(rig.game.score, 1010);
}

// The first scene ends while its window is open, so what was pressed in it stays unresolved; the
// next scene has a window of its own from 0.5 s to 0.8 s. Neither a key pressed and let go in the
// last scene's window, nor one held across the scene's end and let go while the next video
// connects (no window of the next scene was open), is an input of the next scene.
struct CarryCase {
    const char* name;
    double downAt;
    double upAt;
    std::int64_t upLater;  // ms after upAt
};
void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }

class SceneStart : public PlayerTest, public ::testing::WithParamInterface<CarryCase> {
public:
    static constexpr std::int64_t kHalfConnect = kConnect / 2;
};

TEST_P(SceneStart, HasNoInputLeftFromTheLastScene) {
    scenes({"videofile v.avi\nendtime 1\nevent 0.5 5 x\nif_entry 1\nscoremod 7\nend_entry\nend_event\n",
            "videofile v.avi\nendtime 2\nevent 0.5 0.8 x\nif_entry 1\nscoremod 100\nend_entry\n"
            "if_miss\nscoremod 1\nend_entry\nend_event\n"});
    rig.sim.keyDownAt(at(GetParam().downAt), VK_SPACE);
    rig.sim.keyUpAt(at(GetParam().upAt) + GetParam().upLater, VK_SPACE);
    play();
    ASSERT_EQ(trace.of("input").size(), 1u);
    EXPECT_EQ(rig.game.score, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SceneStart,
    ::testing::Values(CarryCase{"PressedInTheLastScenesWindow", 0.6, 0.7, 0},
                      CarryCase{"HeldAcrossTheSceneEnd", 0.9, 1.0, SceneStart::kHalfConnect}),
    [](const auto& info) { return std::string(info.param.name); });

// An event whose end lies before its start never opens; it is resolved at the first tick at
// (not past) its end, and again at every tick while its start still lies ahead, since it
// stays the next event.
TEST_F(PlayerTest, AnEventEndingBeforeItStartsIsResolvedFromItsEndWithoutAWindow) {
    scenes({"videofile v.avi\nendtime 3\nevent 2 1 x\nif_miss\nscoremod 5\nend_entry\nend_event\n"});
    play();
    EXPECT_TRUE(trace.of("window").empty());
    const auto resolved = trace.of("resolve");
    ASSERT_FALSE(resolved.empty());
    EXPECT_EQ(resolved.front().t, at(1.0));
    EXPECT_EQ(resolved.back().t, at(2.0));  // chosen at 1.999 s, the last time its start lay ahead
    EXPECT_EQ(rig.game.score, 5 * static_cast<std::int32_t>(resolved.size()));
}

}  // namespace
}  // namespace tarvo::testing
