// The assists on the game screen: each case one scene with one window, the same presses with
// and without the assist.
#include <string>
#include <utility>
#include <vector>

#include "game/assists.h"
#include "player_rig.h"

namespace tarvo::testing {
namespace {

using namespace tarvo::platform;

// The window is 1 s to 2 s: Up scores 10, a miss costs a life.
const std::string kWindow =
    "videofile v.avi\nendtime 4\nevent 1 2 GO\nif_entry U\nscoremod 10\nend_entry\nif_miss\nlifemod -1\nend_entry\n"
    "end_event\n";

struct Press {
    int key;
    std::int64_t t;  // virtual time, held 100 ms
};

struct AssistCase {
    const char* name;
    const char* assists;
    std::vector<Press> presses;
    std::string input;  // the input the window resolved with
    std::int32_t score;
    std::int16_t lives;
};
void PrintTo(const AssistCase& c, std::ostream* os) { *os << c.name; }

constexpr std::int64_t kConnect = 30;
// Video position p at speed 1 from the scene's start.
constexpr std::int64_t at(double p) { return kConnect + static_cast<std::int64_t>(p * 1000 + 0.5); }
// slow=2: from 0.5 s before the window, the video plays at half speed; the window opens 1.5 s
// into the scene and lasts 2 s.
constexpr std::int64_t kSlowOpens = kConnect + 1500;

class AssistCases : public PlayerTest, public ::testing::WithParamInterface<AssistCase> {};

TEST_P(AssistCases, CountThePressesAsTheAssistSays) {
    const AssistCase& c = GetParam();
    std::string error;
    const auto assists = parseAssists(c.assists, &error);
    ASSERT_TRUE(assists) << error;
    rig.ctx.assists = *assists;
    scenes({kWindow});
    for (const Press& press : c.presses) {
        rig.sim.keyDownAt(press.t, press.key);
        rig.sim.keyUpAt(press.t + 100, press.key);
    }
    play();
    ASSERT_EQ(trace.of("resolve").size(), 1u);
    EXPECT_EQ(trace.of("resolve")[0].text("input"), c.input);
    EXPECT_EQ(rig.game.score, c.score);
    EXPECT_EQ(rig.game.lives, c.lives);
    const std::vector<std::string> hi = textsOf("lblHiScore");
    EXPECT_EQ(std::find(hi.begin(), hi.end(), "ASSISTED") != hi.end(), assists->any());
}

INSTANTIATE_TEST_SUITE_P(
    Window, AssistCases,
    ::testing::Values(
        AssistCase{"WithoutAssistsSpaceMisses", "", {{VK_SPACE, at(1.5)}}, "1", 0, 2},
        AssistCase{"OneButtonCountsSpaceAsUp", "one-button", {{VK_SPACE, at(1.5)}}, "U", 10, 3},
        AssistCase{"OneButtonCountsNothingBeforeTheWindow", "one-button", {{VK_SPACE, at(0.5)}}, "", 0, 2},
        AssistCase{"WatchPlaysTheRightMove", "watch", {}, "U", 10, 3},
        AssistCase{"AKeyTakesTheGameBackFromWatch", "watch", {{VK_SPACE, at(0.5)}}, "", 0, 2},
        AssistCase{"WithoutWaitALatePressMisses", "", {{VK_UP, at(2) + 3000}}, "", 0, 2},
        AssistCase{"WaitForeverTakesALatePress", "wait=forever", {{VK_UP, at(2) + 3000}}, "U", 10, 3},
        AssistCase{"WaitTakesAPressInItsTime", "wait=1", {{VK_UP, at(2) + 700}}, "U", 10, 3},
        AssistCase{"WaitSettlesAfterItsTime", "wait=1", {{VK_UP, at(2) + 1500}}, "", 0, 2},
        // A press 1.5 s after a 1 s window opened: inside it at half speed, past it at full.
        AssistCase{"WithoutSlowAPressAfterTheWindowMisses", "", {{VK_UP, at(1) + 1500}}, "", 0, 2},
        AssistCase{"SlowTwoStretchesTheWindow", "slow=2", {{VK_UP, kSlowOpens + 1500}}, "U", 10, 3},
        AssistCase{"SlowTwoEndsTheStretchedWindow", "slow=2", {{VK_UP, kSlowOpens + 2100}}, "", 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, SlowerWindowsStartHalfASecondAheadAndEndWithTheWindow) {
    rig.ctx.assists.slow = 2;
    scenes({kWindow});
    play();
    std::vector<std::pair<std::int64_t, std::string>> speeds;
    for (const sim::SimMediaCall& call : rig.sim.mediaCalls())
        if (call.call == "speed") speeds.emplace_back(call.t, call.argument.substr(0, 3));
    ASSERT_EQ(speeds.size(), 2u);
    EXPECT_EQ(speeds[0].second, "0.5");
    EXPECT_NEAR(static_cast<double>(speeds[0].first), static_cast<double>(at(0.5)), 2);
    EXPECT_EQ(speeds[1].second, "1.0");
    EXPECT_NEAR(static_cast<double>(speeds[1].first), static_cast<double>(kSlowOpens + 2000), 3);
    // The window's times stay the script's: the resolution comes at the video's 2 s.
    EXPECT_NEAR(static_cast<double>(trace.of("resolve").at(0).t), static_cast<double>(kSlowOpens + 2000), 3);
}

TEST_F(PlayerTest, ASegmentAfterASlowerWindowPlaysAtFullSpeed) {
    rig.ctx.assists.slow = 3;
    scenes({"videofile v.avi\nendtime 6\nevent 1 2\nif_miss\nplay 3 4\nend_entry\nend_event\n"});
    play();
    std::int64_t fullSpeedAt = -1, segmentAt = -1;
    for (const sim::SimMediaCall& call : rig.sim.mediaCalls()) {
        if (call.call == "speed" && call.argument.rfind("1.0", 0) == 0 && fullSpeedAt < 0) fullSpeedAt = call.t;
        if (call.call == "seek" && call.argument.rfind("3.0", 0) == 0 && segmentAt < 0) segmentAt = call.t;
    }
    ASSERT_GE(segmentAt, 0);
    ASSERT_GE(fullSpeedAt, 0);
    EXPECT_LE(fullSpeedAt, segmentAt);
}

TEST_F(PlayerTest, ShowMovesMarksAndSoundsTheRightMoveAsTheWindowOpens) {
    rig.ctx.assists.showMoves = true;
    scenes({kWindow});
    play();
    EXPECT_EQ(textsOf("lblMove"), std::vector<std::string>{"\u2191"});
    ASSERT_EQ(rig.sim.cues().size(), 1u);
    EXPECT_EQ(rig.sim.cues()[0].second, 6);  // Up's row
    EXPECT_NEAR(static_cast<double>(rig.sim.cues()[0].first), static_cast<double>(at(1)), 2);
}

class InfiniteLives : public PlayerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InfiniteLives, KeepTheLastLife) {
    const bool keep = GetParam();
    rig.game.lives = 1;
    rig.ctx.assists.infiniteLives = keep;
    scenes({kWindow + "event 3 3.5\nif_miss\nlifemod -1\nend_entry\nend_event\n"});
    play();
    EXPECT_EQ(rig.game.lives, keep ? 1 : 0);
    // Kept, the scene plays on to its second window; without, the first one ends the game.
    EXPECT_EQ(trace.of("resolve").size(), keep ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, InfiniteLives, ::testing::Bool());

}  // namespace
}  // namespace tarvo::testing
