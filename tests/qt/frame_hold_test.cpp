// Where playback holds at a point: the end mpv is given, the positions read while held and
// after, and what ends a hold.
#include <gtest/gtest.h>

#include "platform/qt/frame_hold.h"

namespace tarvo::qt::test {
namespace {

constexpr double kFrame = 0.04;  // 25 frames a second

TEST(FrameHold, mpv_ends_just_past_the_point_only_where_a_frame_past_it_can_follow) {
    FrameHold hold;
    EXPECT_FALSE(hold.endFor(4.0, kFrame, 60)) << "no point, no end";
    hold.setPoint(0.0);
    EXPECT_FALSE(hold.endFor(0.0, kFrame, 60)) << "a point at 0 is none";
    hold.setPoint(5.0);
    const struct {
        double position, duration;
        bool ends;
    } cases[] = {
        {4.0, 60, true},
        {5.0, 60, true},     // at the point: its frame shows, the next does not
        {5.04, 60, false},   // past it already: mpv would stop at once, on a frame past it
        {4.0, 5.03, false},  // the file ends before a frame past the point
        {4.0, 0, true},      // duration unknown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " of " << c.duration);
        const auto end = hold.endFor(c.position, kFrame, c.duration);
        ASSERT_EQ(end.has_value(), c.ends);
        if (!end) continue;
        EXPECT_GT(*end, 5.0);
        EXPECT_LT(*end, 5.0 + kFrame / 10) << "no frame after the point fits before the end";
        EXPECT_TRUE(FrameHold::isFrameBefore(5.0, *end)) << "the frame at the point is one";
        EXPECT_FALSE(FrameHold::isFrameBefore(*end, *end)) << "mpv tells its end at the end of the file";
    }
    EXPECT_FALSE(hold.endFor(4.0, 0, 60)) << "no frame length known: no hold";
}

// mpv tells of each frame as it shows it, and reports the end once it showed the last frame at
// or before the point: after telling of that frame, or in place of it (it then tells the end).
TEST(FrameHold, the_held_frame_reads_for_its_time_from_when_it_was_told_then_the_point_passes) {
    const struct {
        const char* what;
        double told;     // the last frame told, at 1000 ms (< 0: none)
        bool endAt1030;  // the end reported at 1030 ms
        double held;     // the position read while held
        std::int64_t passesAt;
    } cases[] = {
        {"the last frame told", 5.0, false, 5.0, 1040},
        {"then the end", 5.0, true, 5.0, 1040},
        {"the frame before it told, then the end", 4.96, true, 5.0, 1080},
        {"nothing told since the seek, then the end", -1, true, 5.02, 1030},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FrameHold hold;
        hold.setPoint(5.02);
        if (c.told >= 0) hold.frameTold(c.told, kFrame, 1000, true);
        if (c.endAt1030) hold.stoppedAtEnd(kFrame, 1030);
        ASSERT_TRUE(hold.held());
        EXPECT_EQ(hold.passesAtMs().value_or(0), c.passesAt);
        EXPECT_NEAR(hold.position(5.0, c.passesAt - 1), c.held, 1e-9);
        EXPECT_GT(hold.position(5.0, c.passesAt), 5.02) << "the first frame past the point";
        hold.stoppedAtEnd(kFrame, 3000);
        EXPECT_EQ(hold.passesAtMs().value_or(0), c.passesAt) << "an end told again holds on as it was";
    }
    FrameHold playing;
    playing.setPoint(5.02);
    playing.frameTold(4.96, kFrame, 1000, true);
    EXPECT_FALSE(playing.held()) << "one more frame comes before the point";
    playing.frameTold(5.0, kFrame, 1040, false);
    EXPECT_FALSE(playing.held()) << "mpv plays past the point: no end is in force";
}

// mpv's end of the file comes where it stopped: near the point when it stopped there, else
// short of it (an end for an earlier point, or a file shorter than it said).
TEST(FrameHold, an_end_is_the_points_only_after_one_of_its_last_two_frames) {
    const struct {
        double told;  // < 0: none told since the seek
        bool near;
    } cases[] = {{-1, true}, {4.96, true}, {5.0, true}, {4.92, false}, {3.0, false}, {5.04, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told);
        FrameHold hold;
        hold.setPoint(5.0);
        if (c.told >= 0) hold.frameTold(c.told, kFrame, 0, false);
        EXPECT_EQ(hold.toldNearPoint(kFrame), c.near);
    }
}

// The game's pause stops a held position as it stops playback: the rest of the frame's time
// comes after it, not during it.
TEST(FrameHold, a_pause_while_held_stops_the_position) {
    FrameHold hold;
    hold.setPoint(5.0);
    hold.frameTold(5.0, kFrame, 1000, true);
    hold.setStill(true, 1020);
    EXPECT_DOUBLE_EQ(hold.position(5.0, 9000), 5.0) << "the pause went on for 8 s";
    EXPECT_FALSE(hold.passesAtMs()) << "no wake-up is due while still";
    hold.setStill(false, 9020);
    EXPECT_DOUBLE_EQ(hold.position(5.0, 9035), 5.0);
    EXPECT_NEAR(hold.position(5.0, 9045), 5.04, 1e-9);
    EXPECT_EQ(hold.passesAtMs().value_or(0), 1040 + 8000);
}

TEST(FrameHold, moving_the_point_on_ends_the_hold_without_going_back) {
    FrameHold hold;
    hold.setPoint(5.0);
    hold.frameTold(5.0, kFrame, 0, true);
    EXPECT_FALSE(hold.setPoint(5.0)) << "the same point keeps the hold";
    EXPECT_FALSE(hold.setPoint(5.02)) << "still the last frame before the new point";
    EXPECT_TRUE(hold.held());
    EXPECT_TRUE(hold.setPoint(12.0));
    EXPECT_FALSE(hold.held());
    // mpv still tells of the held frame until it shows the next one: no position goes back.
    EXPECT_NEAR(hold.position(5.0, 10), 5.04, 1e-9);
    EXPECT_DOUBLE_EQ(hold.position(5.08, 50), 5.08);
    EXPECT_DOUBLE_EQ(hold.position(5.0, 60), 5.0) << "after a later frame the floor is gone";

    hold.frameTold(12.0, kFrame, 100, true);
    ASSERT_TRUE(hold.held());
    hold.restart();  // a seek: nothing held, nothing kept
    EXPECT_FALSE(hold.held());
    EXPECT_DOUBLE_EQ(hold.position(3.0, 200), 3.0);
    EXPECT_FALSE(hold.setPoint(std::nullopt)) << "no hold to end";
}

}  // namespace
}  // namespace tarvo::qt::test
