/*
 * Checks the playback rules that each media player backend has to keep, as parameterized cases
 * over a rig of player and platform. Every case starts with a new rig and the path of a test
 * video, sets a URL, and mostly waits for the opening to end before it looks at playback. Reads
 * made straight after a call check what the player reports at once, while waits let the platform's
 * clock and events move it on. Cases that expect motion finish in a shared helper that follows the
 * position for a short while.
 */
#include "contract/media_player_contract.h"

#include <filesystem>
#include <utility>

#include "support/media_fixture.h"

namespace tarvo::testing {

void MediaPlayerContract::SetUp() {
    // The rig comes first because it decides the keyframe spacing of the video. A fatal failure
    // here keeps the test body from running.
    rig_ = GetParam().make();
    video_ = testVideo(rig_->keyframeEvery(), static_cast<int>(kContractVideoSeconds));
    ASSERT_FALSE(video_.empty());
}

bool MediaPlayerContract::wait(const std::function<bool()>& condition) { return waitUntil(platform(), condition); }

// True as soon as the player is no longer connecting, which includes a failed opening, so callers
// check the status afterwards. It has to follow setURL: on a player that is not connecting the
// condition holds already.
bool MediaPlayerContract::opened() {
    return wait([this] { return player().status() != platform::kStatusConnecting; });
}

// Call it right after the opening or seek, since the allowed lead counts from the call. For target
// 3.5, a read 0.2 s later must lie between 3.45 and 3.8, and the wait ends once the position
// reaches 3.8.
void MediaPlayerContract::expectPlaysOnFrom(double target) {
    const std::int64_t start = platform().nowMs();
    const bool movedOn = wait([&] {
        // The position is read before the clock, so time passing between the two reads can only
        // loosen the upper bound.
        const double position = player().currentPosition();
        const double elapsed = static_cast<double>(platform().nowMs() - start) / 1000.0;
        EXPECT_GE(position, target - 0.05) << "fell back behind the target";
        EXPECT_LE(position, target + elapsed + 0.1) << "ran ahead";
        // A failed bound ends the wait at once instead of repeating the message at every poll.
        // HasFailure covers the whole test, so an earlier failed check also cuts this short.
        return position >= target + 0.3 || ::testing::Test::HasFailure();
    });
    EXPECT_TRUE(movedOn) << "playback did not go on from " << target;
}

TEST_P(MediaPlayerContract, setting_the_url_connects_then_plays_from_the_start) {
    player().setURL(video_);
    EXPECT_EQ(player().URL(), video_);
    EXPECT_EQ(player().status(), platform::kStatusConnecting);
    EXPECT_EQ(player().currentPosition(), 0.0);
    EXPECT_FALSE(player().isFinished());
    ASSERT_TRUE(opened());
    EXPECT_EQ(player().status(), platform::kStatusPlaying);
    EXPECT_FALSE(player().hasFailed());
    EXPECT_LT(player().currentPosition(), 1.0);
    expectPlaysOnFrom(0.0);
    EXPECT_FALSE(player().isFinished());
}

TEST_P(MediaPlayerContract, a_position_set_while_connecting_is_applied_once_open) {
    player().setURL(video_);
    ASSERT_EQ(player().status(), platform::kStatusConnecting);
    player().setCurrentPosition(3.0);  // overridden by the last one
    player().setCurrentPosition(6.2);
    // The pending target is reported even though no file is open yet.
    EXPECT_DOUBLE_EQ(player().currentPosition(), 6.2);
    EXPECT_EQ(player().status(), platform::kStatusConnecting);
    ASSERT_TRUE(opened());
    expectPlaysOnFrom(6.2);
}

TEST_P(MediaPlayerContract, the_next_read_after_a_seek_gives_the_target) {
    player().setURL(video_);
    ASSERT_TRUE(opened());
    ASSERT_TRUE(wait([this] { return player().currentPosition() > 0.2; }));
    // Forward and back, on and between keyframes, and back to the very start.
    for (double target : {7.0, 2.52, 4.37, 0.0}) {
        // Names the target in failures, including those raised inside the helper.
        SCOPED_TRACE(target);
        player().setCurrentPosition(target);
        // No events are processed between the seek and this read, so the player has to answer with
        // the target and not with the place it was playing at.
        EXPECT_DOUBLE_EQ(player().currentPosition(), target);
        EXPECT_EQ(player().status(), platform::kStatusPlaying);
        expectPlaysOnFrom(target);
    }
}

TEST_P(MediaPlayerContract, seeks_in_quick_succession_end_at_the_last_target) {
    player().setURL(video_);
    ASSERT_TRUE(opened());
    for (double target : {8.0, 1.0, 5.0, 3.5}) {
        player().setCurrentPosition(target);
        EXPECT_DOUBLE_EQ(player().currentPosition(), target);
        // Gives the backend a chance to act on a seek before the next one replaces it. If an
        // earlier target won in the end, the last check would show it: 5.0 lies ahead of 3.5, 1.0
        // behind it.
        platform().processEvents();
    }
    expectPlaysOnFrom(3.5);
}

TEST_P(MediaPlayerContract, the_end_of_the_file_finishes_and_a_seek_back_plays_again) {
    player().setURL(video_);
    ASSERT_TRUE(opened());
    // Starts at 9.4 of 10 seconds, so that the end is a short wait away.
    player().setCurrentPosition(kContractVideoSeconds - 0.6);
    ASSERT_TRUE(wait([this] { return player().isFinished(); }));
    EXPECT_EQ(player().status(), platform::kStatusEnded);
    const double end = player().currentPosition();
    // The final position may stop up to 0.1 s short of the nominal length, but not beyond it.
    EXPECT_GE(end, kContractVideoSeconds - 0.1);
    EXPECT_LE(end, kContractVideoSeconds);
    platform().pauseMs(200);
    // Exact equality: once ended, the position must not drift while time passes.
    EXPECT_EQ(player().currentPosition(), end);

    player().setCurrentPosition(2.0);
    EXPECT_DOUBLE_EQ(player().currentPosition(), 2.0);
    // The seek alone has to clear the finished state, before any event is processed.
    EXPECT_FALSE(player().isFinished());
    expectPlaysOnFrom(2.0);
}

TEST_P(MediaPlayerContract, a_seek_past_the_end_goes_to_the_end) {
    player().setURL(video_);
    ASSERT_TRUE(opened());
    player().setCurrentPosition(kContractVideoSeconds + 5);
    // The target 15 is cut to 10 at once; after the end is reached, the position may settle
    // anywhere from 9.9 to 10.
    EXPECT_DOUBLE_EQ(player().currentPosition(), kContractVideoSeconds);
    ASSERT_TRUE(wait([this] { return player().isFinished(); }));
    EXPECT_EQ(player().status(), platform::kStatusEnded);
    EXPECT_GE(player().currentPosition(), kContractVideoSeconds - 0.1);
    EXPECT_LE(player().currentPosition(), kContractVideoSeconds);
}

TEST_P(MediaPlayerContract, stop_then_the_empty_url_ends_the_video) {
    player().setURL(video_);
    ASSERT_TRUE(opened());
    ASSERT_TRUE(wait([this] { return player().currentPosition() > 0.2; }));
    player().stop();
    EXPECT_EQ(player().status(), platform::kStatusStopped);
    // Finished also covers a video that was stopped early, not just one that reached its end.
    EXPECT_TRUE(player().isFinished());
    const double stopped = player().currentPosition();
    platform().pauseMs(300);
    EXPECT_EQ(player().currentPosition(), stopped) << "a stopped video does not move";

    player().setURL("");
    EXPECT_EQ(player().URL(), "");
    EXPECT_NE(player().status(), platform::kStatusConnecting);
    EXPECT_FALSE(player().hasFailed());
    // Unlike stop, which keeps the position, the empty URL sets it back to 0.
    EXPECT_EQ(player().currentPosition(), 0.0);

    // The same player opens the next video as a fresh one.
    player().setURL(video_);
    EXPECT_EQ(player().status(), platform::kStatusConnecting);
    ASSERT_TRUE(opened());
    EXPECT_LT(player().currentPosition(), 1.0);
}

TEST_P(MediaPlayerContract, the_empty_url_on_a_fresh_player_opens_nothing) {
    player().setURL("");
    platform().processEvents();
    EXPECT_EQ(player().URL(), "");
    EXPECT_NE(player().status(), platform::kStatusConnecting);
    EXPECT_FALSE(player().hasFailed());
    EXPECT_EQ(player().currentPosition(), 0.0);
    // With nothing open or connecting there is no file to apply a position to, so it is dropped,
    // unlike one set while connecting.
    player().setCurrentPosition(4.0);
    EXPECT_EQ(player().currentPosition(), 0.0);
}

TEST_P(MediaPlayerContract, a_missing_file_connects_then_fails) {
    // The path lies beside the real video, so the folder exists and just the file is missing.
    const std::string missing = std::filesystem::path(video_).parent_path() / "no_such_video.mp4";
    player().setURL(missing);
    EXPECT_EQ(player().status(), platform::kStatusConnecting);
    ASSERT_TRUE(opened());
    EXPECT_EQ(player().status(), platform::kStatusError);
    EXPECT_TRUE(player().hasFailed());
    EXPECT_NE(player().errorText(), "");
    // A failed opening counts as finished too, so code that waits for the end of a video also gets
    // past a broken one.
    EXPECT_TRUE(player().isFinished());
    EXPECT_EQ(player().currentPosition(), 0.0);

    // A good file afterwards clears the failure.
    player().setURL(video_);
    ASSERT_TRUE(opened());
    EXPECT_FALSE(player().hasFailed());
    EXPECT_EQ(player().status(), platform::kStatusPlaying);
}

TEST_P(MediaPlayerContract, a_start_position_opens_the_next_file_there_only) {
    player().setStartPosition(4.0);
    player().setURL(video_);
    EXPECT_EQ(player().status(), platform::kStatusConnecting);
    ASSERT_TRUE(opened());
    expectPlaysOnFrom(4.0);

    player().stop();
    player().setURL(video_);  // the start position was used up by the last URL
    ASSERT_TRUE(opened());
    // Would fail if the start position of 4.0 were applied a second time.
    EXPECT_LT(player().currentPosition(), 1.0);
}

TEST_P(MediaPlayerContract, a_paused_video_stands_still_also_across_a_new_url) {
    player().setURL(video_);
    ASSERT_TRUE(opened());
    ASSERT_TRUE(wait([this] { return player().currentPosition() > 0.2; }));
    player().setPaused(true);
    EXPECT_TRUE(player().isPaused());
    platform().pauseMs(100);  // mpv may still show the frame it was at
    const double held = player().currentPosition();
    platform().pauseMs(400);
    // Handles events still queued, so that a late position update would show up in the next check.
    for (int i = 0; i < 50; ++i) platform().processEvents();
    EXPECT_NEAR(player().currentPosition(), held, 0.001);

    player().setURL(video_);
    EXPECT_TRUE(player().isPaused());
    ASSERT_TRUE(opened());
    platform().pauseMs(400);
    for (int i = 0; i < 50; ++i) platform().processEvents();
    // Had the file played during the 400 ms pause, it would be near 0.4 by now.
    EXPECT_LT(player().currentPosition(), 0.1) << "a new file plays although paused";

    player().setPaused(false);
    EXPECT_FALSE(player().isPaused());
    expectPlaysOnFrom(player().currentPosition());
}

TEST_P(MediaPlayerContract, the_volume_is_clamped_and_kept_across_urls) {
    EXPECT_EQ(player().volume(), 50);
    // Values outside 0 to 100 go to the nearer limit: 150 reads back as 100 and -5 as 0. The list
    // ends on 35, neither a limit nor the initial 50, so the check after the URL can tell a kept
    // volume from a reset one.
    for (const auto& [set, read] : {std::pair{80, 80}, {150, 100}, {-5, 0}, {35, 35}}) {
        player().setVolume(set);
        EXPECT_EQ(player().volume(), read) << set;
    }
    player().setURL(video_);
    ASSERT_TRUE(opened());
    EXPECT_EQ(player().volume(), 35);
}

}  // namespace tarvo::testing
