// The media player contract, run against the mpv adapter (real videos, no picture) and the
// simulated player (virtual clock). Every wait goes through the platform, so the same cases
// hold on both clocks.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/qt/mpv_player.h"
#include "platform/qt/qt_platform.h"
#include "platform/sim/sim_platform.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

using platform::MediaPlayer;
using platform::Platform;

constexpr double kVideoSeconds = 10;

struct PlayerRig {
    virtual ~PlayerRig() = default;
    virtual Platform& platform() = 0;
    virtual MediaPlayer& player() = 0;
};

struct MpvRig : PlayerRig {
    QtPlatform platform_{app()};
    MpvPlayer player_{nullptr, QRect(0, 0, 377, 377), MpvOptions{"null"}};
    Platform& platform() override { return platform_; }
    MediaPlayer& player() override { return player_; }
};

struct SimRig : PlayerRig {
    sim::SimPlatform platform_;
    sim::SimMediaPlayer player_{platform_};
    SimRig() {
        platform_.mediaDuration = [](const std::string& path) -> std::optional<double> {
            if (!std::filesystem::exists(path)) return std::nullopt;
            return kVideoSeconds;
        };
    }
    Platform& platform() override { return platform_; }
    MediaPlayer& player() override { return player_; }
};

struct Backend {
    const char* name;
    std::function<std::unique_ptr<PlayerRig>()> make;
};

void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

class MediaPlayerContract : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        video_ = testVideo(15, static_cast<int>(kVideoSeconds));
        ASSERT_FALSE(video_.empty());
        rig_ = GetParam().make();
    }
    Platform& platform() { return rig_->platform(); }
    MediaPlayer& player() { return rig_->player(); }
    bool wait(const std::function<bool()>& condition) { return waitUntil(platform(), condition); }
    bool opened() {
        return wait([this] { return player().status() != platform::kStatusConnecting; });
    }
    // Reads the position for a while after a seek to target: it must never fall back behind
    // the target nor run ahead of the time that has passed; returns once it has moved on.
    void expectPlaysOnFrom(double target) {
        const std::int64_t start = platform().nowMs();
        const bool movedOn = wait([&] {
            const double position = player().currentPosition();
            const double elapsed = static_cast<double>(platform().nowMs() - start) / 1000.0;
            EXPECT_GE(position, target - 0.05) << "fell back behind the target";
            EXPECT_LE(position, target + elapsed + 0.1) << "ran ahead";
            return position >= target + 0.3 || ::testing::Test::HasFailure();
        });
        EXPECT_TRUE(movedOn) << "playback did not go on from " << target;
    }

    std::string video_;
    std::unique_ptr<PlayerRig> rig_;
};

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
        SCOPED_TRACE(target);
        player().setCurrentPosition(target);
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
        platform().processEvents();
    }
    expectPlaysOnFrom(3.5);
}

TEST_P(MediaPlayerContract, the_end_of_the_file_finishes_and_a_seek_back_plays_again) {
    player().setURL(video_);
    ASSERT_TRUE(opened());
    player().setCurrentPosition(kVideoSeconds - 0.6);
    ASSERT_TRUE(wait([this] { return player().isFinished(); }));
    EXPECT_EQ(player().status(), platform::kStatusEnded);
    const double end = player().currentPosition();
    EXPECT_GE(end, kVideoSeconds - 0.1);
    EXPECT_LE(end, kVideoSeconds);
    platform().pauseMs(200);
    EXPECT_EQ(player().currentPosition(), end);

    player().setCurrentPosition(2.0);
    EXPECT_DOUBLE_EQ(player().currentPosition(), 2.0);
    EXPECT_FALSE(player().isFinished());
    expectPlaysOnFrom(2.0);
}

TEST_P(MediaPlayerContract, a_seek_past_the_end_goes_to_the_end) {
    player().setURL(video_);
    ASSERT_TRUE(opened());
    player().setCurrentPosition(kVideoSeconds + 5);
    EXPECT_DOUBLE_EQ(player().currentPosition(), kVideoSeconds);
    ASSERT_TRUE(wait([this] { return player().isFinished(); }));
    EXPECT_EQ(player().status(), platform::kStatusEnded);
    EXPECT_GE(player().currentPosition(), kVideoSeconds - 0.1);
    EXPECT_LE(player().currentPosition(), kVideoSeconds);
}

TEST_P(MediaPlayerContract, stop_then_the_empty_url_ends_the_video) {
    player().setURL(video_);
    ASSERT_TRUE(opened());
    ASSERT_TRUE(wait([this] { return player().currentPosition() > 0.2; }));
    player().stop();
    EXPECT_EQ(player().status(), platform::kStatusStopped);
    EXPECT_TRUE(player().isFinished());
    const double stopped = player().currentPosition();
    platform().pauseMs(300);
    EXPECT_EQ(player().currentPosition(), stopped) << "a stopped video does not move";

    player().setURL("");
    EXPECT_EQ(player().URL(), "");
    EXPECT_NE(player().status(), platform::kStatusConnecting);
    EXPECT_FALSE(player().hasFailed());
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
    player().setCurrentPosition(4.0);
    EXPECT_EQ(player().currentPosition(), 0.0);
}

TEST_P(MediaPlayerContract, a_missing_file_connects_then_fails) {
    const std::string missing = std::filesystem::path(video_).parent_path() / "no_such_video.mp4";
    player().setURL(missing);
    EXPECT_EQ(player().status(), platform::kStatusConnecting);
    ASSERT_TRUE(opened());
    EXPECT_EQ(player().status(), platform::kStatusError);
    EXPECT_TRUE(player().hasFailed());
    EXPECT_NE(player().errorText(), "");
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
    for (int i = 0; i < 50; ++i) platform().processEvents();
    EXPECT_NEAR(player().currentPosition(), held, 0.001);

    player().setURL(video_);
    EXPECT_TRUE(player().isPaused());
    ASSERT_TRUE(opened());
    platform().pauseMs(400);
    for (int i = 0; i < 50; ++i) platform().processEvents();
    EXPECT_LT(player().currentPosition(), 0.1) << "a new file plays although paused";

    player().setPaused(false);
    EXPECT_FALSE(player().isPaused());
    expectPlaysOnFrom(player().currentPosition());
}

TEST_P(MediaPlayerContract, the_volume_is_clamped_and_kept_across_urls) {
    EXPECT_EQ(player().volume(), 50);
    for (const auto& [set, read] : {std::pair{80, 80}, {150, 100}, {-5, 0}, {35, 35}}) {
        player().setVolume(set);
        EXPECT_EQ(player().volume(), read) << set;
    }
    player().setURL(video_);
    ASSERT_TRUE(opened());
    EXPECT_EQ(player().volume(), 35);
}

INSTANTIATE_TEST_SUITE_P(
    Players, MediaPlayerContract,
    ::testing::Values(Backend{"Mpv", [] { return std::unique_ptr<PlayerRig>(new MpvRig); }},
                      Backend{"Sim", [] { return std::unique_ptr<PlayerRig>(new SimRig); }}),
    [](const ::testing::TestParamInfo<Backend>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::qt::test
