// The pause in a scene on the simulated desktop: the windows' clock stands still, nothing held
// across it counts, the joystick hold stays held, the pad's Start and Guide, and the stage's
// keys during a "play" wait.
#include <string>
#include <vector>

#include "player_rig.h"

namespace tarvo::testing {
namespace {

using namespace tarvo::platform;

// One event with its window from 1 s to 2 s; button 1 scores 5, a miss costs a life.
const std::string kScene =
    "videofile v.avi\nendtime 3\nevent 1 2 x\nif_entry 1\nscoremod 5\nend_entry\n"
    "if_miss\nlifemod -1\nend_entry\nend_event\n";

std::int64_t openedAt(const RecordingTrace& trace) {
    const auto windows = trace.of("window");
    return windows.empty() ? -1 : windows.front().t;
}

class ScenePause : public PlayerTest {
protected:
    void tap(std::int64_t t, int vk) {
        rig.sim.keyDownAt(t, vk);
        rig.sim.keyUpAt(t + 20, vk);
    }
    // The pad's buttons from time t on.
    void pad(std::int64_t t, std::uint32_t buttons) {
        rig.sim.at(t, [this, buttons] { rig.sim.simJoystick().state.wButtons = buttons; });
    }
};

// Paused for 3 s before the window: it opens 3 s later; Space pressed while paused and held on
// does not count, its next press does.
TEST_F(ScenePause, StopsTheWindowsClockAndAKeyHeldAcrossItNeedsANewPress) {
    scenes({kScene});
    const std::int64_t pausedAt = at(0.5), resumedAt = pausedAt + 3000;
    tap(pausedAt, VK_P);
    rig.sim.keyDownAt(pausedAt + 500, VK_SPACE);
    tap(resumedAt, VK_PAUSE);
    std::int64_t clockEarly = -1, clockLate = -2;
    bool frozen = false;
    rig.sim.at(pausedAt + 100, [&] { clockEarly = rig.sim.nowMs(); });
    rig.sim.at(pausedAt + 2900, [&] {
        clockLate = rig.sim.nowMs();
        frozen = rig.sim.window("frmMain")->media("mediaMain")->isFrozen();
    });
    const std::int64_t opens = at(1.0) + 3000;
    rig.sim.keyUpAt(opens + 200, VK_SPACE);
    rig.sim.keyDownAt(opens + 300, VK_SPACE);
    play();
    EXPECT_NEAR(openedAt(trace), opens, 2) << "the window's clock went on while paused";
    EXPECT_EQ(clockEarly, clockLate) << "the game's clock went on while paused";
    EXPECT_TRUE(frozen);
    const auto inputs = trace.of("input");
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].t, opens + 300) << "Space held across the pause counted";
    EXPECT_EQ(rig.game.score, 5);
}

// A lost joystick holds the scene (video and tick); a pause begun and ended meanwhile must not
// set the video going behind the hold.
TEST_F(ScenePause, AJoystickHoldStaysHeldThroughAPause) {
    scenes({kScene});
    rig.game.useJoystick = kTrue;
    SimJoystickSetup();
    const std::int64_t gone = at(0.5), back = gone + 2000;
    rig.sim.at(gone, [this] { rig.sim.simJoystick().result = JOYERR_UNPLUGGED; });
    tap(gone + 100, VK_P);
    tap(gone + 300, VK_P);
    double heldAt = -1, laterAt = -2;
    bool tickOn = true;
    rig.sim.at(gone + 400, [&] { heldAt = rig.sim.window("frmMain")->media("mediaMain")->currentPosition(); });
    rig.sim.at(gone + 1500, [&] {
        laterAt = rig.sim.window("frmMain")->media("mediaMain")->currentPosition();
        tickOn = rig.sim.window("frmMain")->timer("mediaTimer")->isEnabled();
    });
    rig.sim.at(back, [this] { rig.sim.simJoystick().result = JOYERR_NOERROR; });
    play();
    EXPECT_DOUBLE_EQ(heldAt, laterAt) << "the video played behind the hold";
    EXPECT_FALSE(tickOn);
    EXPECT_NEAR(openedAt(trace), at(1.0) + 2000, 3);
}

struct PadCase {
    const char* name;
    std::uint32_t pauses;     // the buttons pressed to pause (and let go); 0: the key P
    std::uint32_t then;       // pressed while paused
    bool leaves;              // for the menu; else the scene resumes
};
void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

class PadPause : public ScenePause, public ::testing::WithParamInterface<PadCase> {};

TEST_P(PadPause, StartPausesAndResumesAndGuideOrBackWithStartLeave) {
    const PadCase c = GetParam();
    scenes({kScene});
    rig.game.useJoystick = kTrue;
    SimJoystickSetup();
    const std::int64_t pausedAt = at(0.5), thenAt = pausedAt + 1000;
    if (c.pauses == 0) tap(pausedAt, VK_P);
    pad(pausedAt, c.pauses);
    pad(pausedAt + 50, 0);
    pad(thenAt, c.then);
    pad(thenAt + 50, 0);
    const auto opened = play();
    if (c.leaves) {
        EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::MainMenu}));
        EXPECT_EQ(rig.sim.now(), thenAt);
        EXPECT_TRUE(trace.of("window").empty());
    } else {
        EXPECT_EQ(opened, (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
        EXPECT_NEAR(openedAt(trace), at(1.0) + 1000, 2);
    }
}

constexpr std::uint32_t kStart = joyButtonBit(kJoyButtonStart), kBack = joyButtonBit(kJoyButtonBack),
                        kGuide = joyButtonBit(kJoyButtonGuide);

INSTANTIATE_TEST_SUITE_P(
    Pad, PadPause,
    ::testing::Values(PadCase{"StartResumes", kStart, kStart, false},
                      PadCase{"GuideLeaves", kStart, kGuide, true},
                      PadCase{"BackWithStartLeaves", kStart, kBack | kStart, true},
                      PadCase{"PPausesGuideLeaves", 0, kGuide, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScenePause, GuideWhileNotPausedDoesNothingInAScene) {
    scenes({kScene});
    rig.game.useJoystick = kTrue;
    SimJoystickSetup();
    pad(at(0.5), kGuide);
    pad(at(0.5) + 50, 0);
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::Start}));
    EXPECT_NEAR(openedAt(trace), at(1.0), 2);
}

// "play 2 6" after the missed window: P and Esc while the segment plays take effect at once, and
// no input is recorded in the wait.
TEST_F(ScenePause, TheStageKeysWorkDuringAPlayWait) {
    scenes({"videofile v.avi\nendtime 9\nevent 0.5 1 x\nif_miss\nplay 2 6\nscoremod 1\nend_entry\nend_event\n"});
    const std::int64_t waitBegins = at(1.0) + 1;
    rig.sim.keyDownAt(waitBegins + 100, VK_SPACE);
    tap(waitBegins + 200, VK_P);
    bool paused = false;
    rig.sim.at(waitBegins + 400, [&] { paused = rig.sim.pause().isPaused(); });
    tap(waitBegins + 500, VK_ESCAPE);
    EXPECT_EQ(play(), (std::vector<ScreenId>{ScreenId::Game, ScreenId::MainMenu}));
    EXPECT_TRUE(paused);
    EXPECT_LT(rig.sim.now(), waitBegins + 1000) << "Esc waited for the segment";
    EXPECT_TRUE(trace.of("input").empty());
    EXPECT_EQ(rig.game.score, 0) << "the walk went on after the screen had closed";
}

}  // namespace
}  // namespace tarvo::testing
