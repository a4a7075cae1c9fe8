// The pause in the core: Start on the pad (or P) in a scene holds the picture, the sound and the
// clock of the windows, shows PAUSED, and Start again goes on where it stood: a window that a
// long pause falls in is still open afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/core_fixture.h"
#include "retro/core_session.h"

namespace tarvo::testing {
namespace {

using retro::CoreSession;
using retro::InputWord;

constexpr InputWord kSelect = 1u << 8, kStart = 1u << 9;

class CorePauseTest : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = demoSession(folder_);
        ASSERT_TRUE(session_);
        run(6, kSelect);
        run(10);
        run(6, kStart);  // the first scene; its window is at 3 to 5 s
        run(20);
    }
    void run(int frames, InputWord input = 0) {
        for (int i = 0; i < frames; ++i) session_->runFrame(input);
    }
    bool silent() const {
        const auto& sound = session_->sound();
        return std::all_of(sound.begin(), sound.end(), [](std::int16_t s) { return s == 0; });
    }

    TempFolder folder_;
    std::unique_ptr<CoreSession> session_;
};

TEST_F(CorePauseTest, start_in_a_scene_holds_picture_sound_and_windows_until_start_again) {
    run(170);  // inside the window
    run(1, kStart);
    run(1);
    const std::uint64_t paused = pictureHash(session_->picture());
    EXPECT_GT(yellowPixels(session_->picture(), retro::kBaseWidth, 300, 250, 300, 200), 200) << "PAUSED shows";
    for (int i = 0; i < 600; ++i) {  // ten seconds: far past the window's end
        session_->runFrame(0);
        ASSERT_EQ(pictureHash(session_->picture()), paused) << "frame " << i;
        ASSERT_TRUE(silent());
    }
    EXPECT_EQ(session_->game().lives, 3);
    run(1, kStart);
    run(10);
    EXPECT_NE(pictureHash(session_->picture()), paused) << "the scene plays on";
    run(20, retro::kStickUp);
    run(120);  // past the window's end
    EXPECT_EQ(session_->game().score, 100) << "the window was still open after the pause";
}

TEST_F(CorePauseTest, p_on_the_keyboard_pauses_and_resumes_as_start_does) {
    const InputWord p = retro::keyBit(0x50);
    run(1, p);
    run(1);
    const std::uint64_t paused = pictureHash(session_->picture());
    run(60);
    EXPECT_EQ(pictureHash(session_->picture()), paused);
    run(1, p);
    run(10);
    EXPECT_NE(pictureHash(session_->picture()), paused);
}

}  // namespace
}  // namespace tarvo::testing
