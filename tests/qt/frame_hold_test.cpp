// Where playback holds short of a point: the frames it holds on, the positions it reads while
// held and after, and what ends a hold.
#include <gtest/gtest.h>

#include "platform/qt/frame_hold.h"

namespace tarvo::qt::test {
namespace {

constexpr double kFrame = 0.04;  // 25 frames a second

TEST(FrameHold, holds_on_the_last_two_frames_before_the_point_only) {
    const struct {
        double position;
        bool holds;
    } cases[] = {
        {4.92, false},  // three frames before the first past 5.0
        {4.96, true},   // the frame before the last one at or before the point
        {5.00, true},   // exactly at the point: the last one
        {5.04, false},  // past it: too late, playback goes on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        FrameHold hold;
        hold.setPoint(5.0);
        EXPECT_EQ(hold.holdsOn(c.position, kFrame, 1000), c.holds);
        EXPECT_EQ(hold.held(), c.holds);
    }
    FrameHold none;
    EXPECT_FALSE(none.holdsOn(4.96, kFrame, 0)) << "no point, no hold";
    none.setPoint(0.0);
    EXPECT_FALSE(none.holdsOn(0.0, kFrame, 0)) << "a point at 0 is none";
}

TEST(FrameHold, the_position_reads_the_frames_that_would_have_shown_then_passes_the_point) {
    FrameHold hold;
    hold.setPoint(5.0);
    ASSERT_TRUE(hold.holdsOn(4.96, kFrame, 1000));
    EXPECT_DOUBLE_EQ(hold.position(4.96, 1000), 4.96);
    EXPECT_DOUBLE_EQ(hold.position(4.96, 1039), 4.96);
    EXPECT_NEAR(hold.position(4.96, 1041), 5.00, 1e-9);  // inside the window still
    EXPECT_GT(hold.position(4.96, 1081), 5.0);           // the first frame past the point
    EXPECT_NEAR(hold.position(4.96, 5000), 5.04, 1e-9);
    EXPECT_EQ(hold.passesAtMs().value_or(0), 1080);
}

// The game's pause stops a held position as it stops playback: the rest of the frames' time
// comes after it, not during it.
TEST(FrameHold, a_pause_while_held_stops_the_position) {
    FrameHold hold;
    hold.setPoint(5.0);
    ASSERT_TRUE(hold.holdsOn(4.96, kFrame, 1000));
    hold.setStill(true, 1020);
    EXPECT_DOUBLE_EQ(hold.position(4.96, 1020), 4.96);
    EXPECT_DOUBLE_EQ(hold.position(4.96, 9000), 4.96) << "the pause went on for 8 s";
    EXPECT_FALSE(hold.passesAtMs()) << "no wake-up is due while still";
    hold.setStill(false, 9020);
    EXPECT_NEAR(hold.position(4.96, 9045), 5.00, 1e-9);
    EXPECT_NEAR(hold.position(4.96, 9100), 5.04, 1e-9);
    EXPECT_EQ(hold.passesAtMs().value_or(0), 1080 + 8000);
}

TEST(FrameHold, moving_the_point_on_ends_the_hold_without_going_back) {
    FrameHold hold;
    hold.setPoint(5.0);
    ASSERT_TRUE(hold.holdsOn(4.96, kFrame, 0));
    EXPECT_FALSE(hold.setPoint(5.0)) << "the same point keeps the hold";
    EXPECT_FALSE(hold.setPoint(5.02)) << "still the last frames before the new point";
    EXPECT_TRUE(hold.held());
    EXPECT_TRUE(hold.setPoint(12.0));
    EXPECT_FALSE(hold.held());
    // mpv still tells of the held frame until it shows the next one: no position goes back.
    EXPECT_NEAR(hold.position(4.96, 10), 5.04, 1e-9);
    EXPECT_DOUBLE_EQ(hold.position(5.08, 50), 5.08);
    EXPECT_DOUBLE_EQ(hold.position(4.96, 60), 4.96) << "after a later frame the floor is gone";

    ASSERT_TRUE(hold.holdsOn(11.96, kFrame, 100));
    hold.restart();  // a seek: nothing held, nothing kept
    EXPECT_FALSE(hold.held());
    EXPECT_DOUBLE_EQ(hold.position(3.0, 200), 3.0);
    EXPECT_FALSE(hold.setPoint(std::nullopt)) << "no hold to end";
}

}  // namespace
}  // namespace tarvo::qt::test
