// The pause on the attract movie with the joystick chosen: no pad button counts while paused or
// while it is still held from the pause, Start ends a pause begun with P without starting the
// game.
#include <gtest/gtest.h>

#include "front_end.h"

namespace tarvo::testing {
namespace {

using namespace tarvo::platform;

constexpr std::uint32_t kStart = joyButtonBit(kJoyButtonStart), kBack = joyButtonBit(kJoyButtonBack);

class AttractPause : public ::testing::Test {
protected:
    AttractPause() {
        GameState& g = rig.game;
        g.gameName = "Pause";
        rig.touch("title.avi");
        g.attractFile = "title.avi";
        g.attractEnd = 60;
        g.movieMode = MovieMode::Attract;
        g.useJoystick = kTrue;
        rig.sim.simJoystick().attach();
    }
    void pad(std::int64_t t, std::uint32_t buttons) {
        rig.sim.at(t, [this, buttons] { rig.sim.simJoystick().state.wButtons = buttons; });
    }
    void tapP(std::int64_t t) {
        rig.sim.keyDownAt(t, VK_P);
        rig.sim.keyUpAt(t + 20, VK_P);
    }
    // The virtual time at which the game screen (a stub that ends the run) opened; -1 if it
    // never did.
    std::int64_t run() {
        rig.run(ScreenId::Movie, frontEnd({ScreenId::Movie}), 20'000);
        return rig.opened.size() > 1 && rig.opened[1] == ScreenId::Game ? rig.sim.now() : -1;
    }
    SimRig rig;
};

TEST_F(AttractPause, BackPressedWhilePausedCountsOnlyWhenPressedAgain) {
    tapP(1000);
    pad(1500, kBack);  // at leisure, held on
    tapP(2000);
    pad(2500, 0);
    pad(2600, kBack);
    pad(2700, 0);
    pad(3000, kStart);
    std::int16_t creditsWhileHeld = -1;
    rig.sim.at(2400, [&] { creditsWhileHeld = rig.game.credits; });
    EXPECT_EQ(run(), 3000);
    EXPECT_EQ(creditsWhileHeld, 0) << "Back held across the pause inserted a credit";
    EXPECT_EQ(rig.game.credits, 0) << "one credit from the second press, one taken by the start";
}

TEST_F(AttractPause, StartEndsAPauseBegunWithPAndStartsTheGameOnlyWhenPressedAgain) {
    bool pausedBefore = false, pausedAfter = true;
    tapP(1000);
    rig.sim.at(1400, [&] { pausedBefore = rig.sim.pause().isPaused(); });
    pad(1500, kStart);  // resumes; held on, it is no key 2
    rig.sim.at(1600, [&] { pausedAfter = rig.sim.pause().isPaused(); });
    pad(2500, 0);
    pad(3000, kStart);
    EXPECT_EQ(run(), 3000);
    EXPECT_TRUE(pausedBefore);
    EXPECT_FALSE(pausedAfter);
}

// Start on the attract movie is key 2: it starts the game at once (a pause would hold it).
TEST_F(AttractPause, StartOnTheAttractMovieStartsTheGameAndPausesNothing) {
    pad(1000, kStart);
    EXPECT_EQ(run(), 1000);
}

}  // namespace
}  // namespace tarvo::testing
