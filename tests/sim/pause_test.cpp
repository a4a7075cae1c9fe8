// The pause's reading of the keys and joystick 0, on devices that a test sets: nothing reads as
// held while paused, and what is held as it ends counts again only once let go (a key: pressed
// anew, even between two reads).
#include <gtest/gtest.h>

#include "platform/pause.h"
#include "platform/sim/sim_platform.h"

namespace tarvo::platform {
namespace {

class PauseInput : public ::testing::Test {
protected:
    PauseInput() {
        joystick_.attach();
    }
    JOYINFO read() {
        JOYINFO info;
        pause_.joystick().joyGetPos(0, &info);
        return info;
    }
    bool held(int vk) { return isKeyHeld(pause_.keys().GetKeyState(vk)); }

    sim::SimKeys keys_;
    sim::SimJoystick joystick_;
    bool canPause_ = true;
    Pause pause_{keys_, joystick_, PauseHooks{.canPause = [this] { return canPause_; }}};
};

TEST_F(PauseInput, NoButtonOrStickEndWhilePausedAndWhatIsHeldAcrossItCountsOnceLetGo) {
    const std::uint32_t start = joyButtonBit(kJoyButtonStart), guide = joyButtonBit(kJoyButtonGuide);
    joystick_.state = {0, 65535, 0, 0b0101 | start};  // full left and down, buttons 1, 3 and Start
    EXPECT_EQ(read().wButtons, 0b0101u | start);
    pause_.toggle();
    JOYINFO info = read();
    EXPECT_EQ(info.wButtons, 0u);
    EXPECT_EQ(info.wXpos, 32767u);
    EXPECT_EQ(info.wYpos, 32767u);
    joystick_.state.wButtons = 0b0111 | start | guide;  // button 2 and Guide pressed at leisure
    pause_.toggle();
    info = read();
    EXPECT_EQ(info.wButtons, 0u) << "held across the pause";
    EXPECT_EQ(info.wXpos, 32767u);
    EXPECT_EQ(info.wYpos, 32767u);
    joystick_.state.wButtons = 0b0110 | guide;  // button 1 and Start let go
    joystick_.state.wYpos = 40000;              // the stick leaves the bottom
    info = read();
    EXPECT_EQ(info.wButtons, 0u);
    EXPECT_EQ(info.wYpos, 40000u);
    EXPECT_EQ(info.wXpos, 32767u) << "still held full left";
    joystick_.state.wButtons = 0b0111 | start | guide;  // button 1 and Start pressed anew
    joystick_.state.wXpos = 30000;
    EXPECT_EQ(read().wButtons, 0b0001u | start);
    joystick_.state = {0, 65535, 0, 0b0111};
    info = read();
    EXPECT_EQ(info.wXpos, 0u);
    EXPECT_EQ(info.wYpos, 65535u);
}

TEST_F(PauseInput, AKeyHeldAcrossThePauseCountsAfterItsNextPressAndItsToggleStays) {
    keys_.press(VK_SPACE);
    keys_.press(VK_LEFT);
    EXPECT_TRUE(held(VK_SPACE));
    pause_.toggle();
    EXPECT_FALSE(held(VK_SPACE));
    keys_.press(VK_DOWN);  // pressed while paused
    pause_.toggle();
    const std::int16_t word = pause_.keys().GetKeyState(VK_SPACE);
    EXPECT_EQ(word, keyStateWord(false, true)) << "released, its toggle as the device has it";
    EXPECT_FALSE(held(VK_DOWN));
    // Let go and pressed again between two reads: the toggle shows the new press.
    keys_.release(VK_SPACE);
    keys_.press(VK_SPACE);
    EXPECT_TRUE(held(VK_SPACE));
    keys_.release(VK_DOWN);
    EXPECT_FALSE(held(VK_DOWN));
    keys_.press(VK_DOWN);
    EXPECT_TRUE(held(VK_DOWN));
    EXPECT_FALSE(held(VK_LEFT)) << "still held from before the pause";
}

TEST_F(PauseInput, OnlyAScreenThatPlaysVideoPausesAndEscLeavesOnlyWhilePaused) {
    canPause_ = false;
    pause_.toggle();
    EXPECT_FALSE(pause_.isPaused());
    pause_.leave();
    EXPECT_FALSE(pause_.takeMenuRequest());
    canPause_ = true;
    pause_.toggle();
    EXPECT_TRUE(pause_.isPaused());
    pause_.leave();
    EXPECT_FALSE(pause_.isPaused());
    EXPECT_TRUE(pause_.takeMenuRequest());
    EXPECT_FALSE(pause_.takeMenuRequest()) << "a request is taken once";
}

}  // namespace
}  // namespace tarvo::platform
