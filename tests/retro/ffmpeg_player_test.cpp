// The core's FFmpeg player beyond the contract: the exact frame for every position, after
// seeks and while playing, in indexed and unindexed files; the sound and its count; save
// states; the files it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "retro/marker_video.h"
#include "retro/player_rig.h"
#include "tools/hostile_videos.h"

namespace tarvo::retro::testing {
namespace {

using platform::kStatusEnded;
using platform::kStatusError;
using platform::kStatusPlaying;

// The frame that shows at a position: the last one that begins at or before it.
int frameAt(double position, int frames) {
    return std::min(frames - 1, static_cast<int>(std::floor(position * kMarkerFps + 1e-6)));
}

struct Opened {
    RetroRig rig;
    explicit Opened(const std::string& video, bool paused) {
        rig.player_.setPaused(paused);
        rig.player_.setURL(video);
        rig.runFrame();
    }
    FfmpegPlayer& player() { return rig.player_; }
    int shown() const { return markerOf(rig.player_.frame()); }
};

const MarkerSpec kCodecs[] = {
    {"H264_g15", "-c:v libx264 -preset veryfast -pix_fmt yuv420p", "mp4", 15},
    {"H264_g250", "-c:v libx264 -preset veryfast -pix_fmt yuv420p", "mp4", 250},
    // Program and transport streams have no index: their demuxer seeks by searching.
    {"Mpeg2Program_g15", "-c:v mpeg2video -q:v 3 -bf 2", "mpg", 15},
    {"Mpeg2Program_g250", "-c:v mpeg2video -q:v 3 -bf 2", "mpg", 250},
    {"Mpeg2Transport_g15", "-c:v mpeg2video -q:v 3 -bf 2", "ts", 15},
};

class ExactFrames : public ::testing::TestWithParam<MarkerSpec> {
protected:
    void SetUp() override {
        video_ = markerVideo(GetParam());
        ASSERT_FALSE(video_.empty());
    }
    int frames() const { return GetParam().seconds * kMarkerFps; }
    std::string video_;
};

TEST_P(ExactFrames, a_seek_shows_its_target_frame_and_nothing_before_it) {
    Opened opened(video_, /*paused=*/true);
    ASSERT_EQ(opened.player().status(), kStatusPlaying);
    EXPECT_EQ(opened.shown(), 0);
    EXPECT_EQ(opened.player().frameRate().perSecond(), kMarkerFps);
    // Ahead within reach, far ahead, back, onto and between keyframes, the last frame, twice
    // the same, and the very start.
    for (double target : {5.0, 5.5, 8.5, 0.0, 3.37, 11.96, 1.0, 7.5, 7.5, 0.04, 10.0, 0.0}) {
        SCOPED_TRACE(target);
        opened.player().setCurrentPosition(target);
        opened.rig.runFrame();
        EXPECT_EQ(opened.shown(), frameAt(target, frames()));
        EXPECT_DOUBLE_EQ(opened.player().currentPosition(), target);
    }
}

TEST_P(ExactFrames, playing_shows_the_frame_of_every_position_to_the_end_and_holds_the_last) {
    Opened opened(video_, /*paused=*/false);
    opened.player().setCurrentPosition(1.3);
    int runs = 0;
    while (!opened.player().isFinished() && ++runs < 2000) {
        opened.rig.runFrame();
        ASSERT_EQ(opened.shown(), frameAt(opened.player().currentPosition(), frames()))
            << "at " << opened.player().currentPosition();
    }
    EXPECT_EQ(opened.player().status(), kStatusEnded);
    EXPECT_NEAR(opened.player().currentPosition(), GetParam().seconds, 0.1);
    const double end = opened.player().currentPosition();
    for (int i = 0; i < 10; ++i) opened.rig.runFrame();
    EXPECT_EQ(opened.shown(), frames() - 1);
    EXPECT_EQ(opened.player().currentPosition(), end);
}

INSTANTIATE_TEST_SUITE_P(Codecs, ExactFrames, ::testing::ValuesIn(kCodecs),
                         [](const auto& info) { return std::string(info.param.name); });

// A tone that begins at 5 s, in an H.264 video with AAC sound.
std::string videoWithLateTone() {
    return markerVideo(kCodecs[0], "aevalsrc=if(gte(t\\,5)\\,0.5*sin(2*PI*440*t)\\,0):s=44100:d=12");
}

double loudness(const std::vector<std::int16_t>& sound, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double sum = 0;
    to = std::min(to, sound.size());
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(sound[i]) * sound[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

TEST(FfmpegSound, every_run_brings_the_sound_of_its_time_with_no_drift) {
    const std::string video = videoWithLateTone();
    ASSERT_FALSE(video.empty());
    RetroRig rig;
    rig.player_.setURL(video);
    std::int64_t least = INT64_MAX, most = 0;
    for (int i = 0; i < 1000; ++i) {  // past the end of the file: silence counts the same
        rig.runFrame();
        least = std::min<std::int64_t>(least, static_cast<std::int64_t>(rig.taken_.size() / 2));
        most = std::max<std::int64_t>(most, static_cast<std::int64_t>(rig.taken_.size() / 2));
    }
    // 48000 * 1001 / 30000 = 1601.6 frames of sound a frame of the picture.
    EXPECT_EQ(least, 1601);
    EXPECT_EQ(most, 1602);
    EXPECT_EQ(static_cast<std::int64_t>(rig.sound_.size() / 2), rig.clock_.ns(1000) * kAudioRate / 1'000'000'000);
}

TEST(FfmpegSound, follows_the_position_across_seeks_and_is_silent_when_nothing_plays) {
    const std::string video = videoWithLateTone();
    ASSERT_FALSE(video.empty());
    RetroRig rig;
    FfmpegPlayer& player = rig.player_;
    const auto runAndHear = [&](int runs) {
        const std::size_t start = rig.sound_.size();
        for (int i = 0; i < runs; ++i) rig.runFrame();
        return loudness(rig.sound_, start);
    };
    player.setURL(video);
    EXPECT_EQ(runAndHear(1), 0) << "connecting";
    EXPECT_EQ(runAndHear(30), 0) << "before the tone";
    player.setCurrentPosition(6.0);
    EXPECT_GT(runAndHear(10), 1000) << "the tone after a seek into it";
    player.setPaused(true);
    EXPECT_EQ(runAndHear(10), 0) << "paused";
    player.setPaused(false);
    player.setCurrentPosition(2.0);
    EXPECT_EQ(runAndHear(10), 0) << "after a seek back before the tone";

    // From 4.5 s the tone begins 0.5 s later, within a frame of it.
    player.setCurrentPosition(4.5);
    const std::size_t start = rig.sound_.size();
    runAndHear(30);
    std::size_t onset = start;
    while (onset < rig.sound_.size() && std::abs(rig.sound_[onset]) < 300) ++onset;
    EXPECT_NEAR(static_cast<double>(onset - start) / 2 / kAudioRate, 0.5, 1.0 / 30);

    player.setCurrentPosition(6.0);
    player.setVolume(100);
    const double full = runAndHear(10);
    player.setVolume(50);
    const double half = runAndHear(10);
    EXPECT_GT(full, 4 * half) << "the volume scales the sound as the desktop's player does";
    player.setVolume(0);
    EXPECT_EQ(runAndHear(10), 0);
    player.setVolume(50);
    player.stop();
    EXPECT_EQ(runAndHear(10), 0) << "stopped";
    player.setURL(markerVideo(kCodecs[1]));  // a video without sound
    EXPECT_EQ(runAndHear(30), 0);
    EXPECT_EQ(player.status(), kStatusPlaying);
}

TEST(FfmpegSaveState, restoring_shows_the_saved_frame_and_the_same_run_follows) {
    const std::string video = videoWithLateTone();
    ASSERT_FALSE(video.empty());
    RetroRig rig;
    FfmpegPlayer& player = rig.player_;
    player.setURL(video);
    player.setCurrentPosition(4.3);
    for (int i = 0; i < 10; ++i) rig.runFrame();
    const PlayerState saved = player.saveState();
    const int savedFrame = markerOf(player.frame());
    const auto playOn = [&] {
        std::vector<int> shown;
        const std::size_t start = rig.sound_.size();
        for (int i = 0; i < 40; ++i) {
            rig.runFrame();
            shown.push_back(markerOf(player.frame()));
        }
        return std::pair{shown, std::vector<std::int16_t>(rig.sound_.begin() + static_cast<std::ptrdiff_t>(start),
                                                          rig.sound_.end())};
    };
    const auto first = playOn();
    player.setCurrentPosition(0.5);
    player.setVolume(80);
    rig.runFrame();

    player.restoreState(saved);
    EXPECT_EQ(markerOf(player.frame()), savedFrame);
    EXPECT_DOUBLE_EQ(player.currentPosition(), saved.position);
    EXPECT_EQ(player.volume(), 50);
    const auto again = playOn();
    EXPECT_EQ(again.first, first.first);
    // The same sound, lined up to the sample: only the resampler's phase may differ.
    ASSERT_EQ(again.second.size(), first.second.size());
    std::vector<std::int16_t> difference(first.second.size());
    for (std::size_t i = 0; i < difference.size(); ++i)
        difference[i] = static_cast<std::int16_t>(again.second[i] - first.second[i]);
    EXPECT_GT(loudness(first.second), 500);
    EXPECT_LT(loudness(difference), loudness(first.second) / 10);
}

// A replay skips the frames that nobody sees: it ends on the same frame, position and sound
// as the frames played.
TEST(FfmpegSaveState, skipped_frames_end_where_played_frames_do) {
    const std::string video = videoWithLateTone();
    ASSERT_FALSE(video.empty());
    RetroRig played, skipped;
    for (RetroRig* rig : {&played, &skipped}) {
        rig->player_.setURL(video);
        rig->player_.setCurrentPosition(3.5);
    }
    for (int i = 0; i < 80; ++i) {
        played.runFrame();
        skipped.player_.skip(skipped.clock_.step());
        skipped.player_.takeAudio(skipped.taken_);
        EXPECT_EQ(skipped.taken_.size(), played.taken_.size());
        EXPECT_EQ(loudness(skipped.taken_), 0);
    }
    EXPECT_GT(played.player_.currentPosition(), 5.0);
    EXPECT_DOUBLE_EQ(skipped.player_.currentPosition(), played.player_.currentPosition());
    for (int i = 0; i < 3; ++i) {
        played.runFrame();
        skipped.runFrame();
        EXPECT_EQ(markerOf(skipped.player_.frame()), markerOf(played.player_.frame()));
        EXPECT_NEAR(loudness(skipped.taken_), loudness(played.taken_), loudness(played.taken_) / 10);
        EXPECT_GT(loudness(played.taken_), 1000);
    }
}

TEST(FfmpegSaveState, a_state_saved_while_connecting_or_stopped_comes_back_as_it_was) {
    const std::string video = markerVideo(kCodecs[0]);
    ASSERT_FALSE(video.empty());
    RetroRig rig;
    FfmpegPlayer& player = rig.player_;
    player.setURL(video);
    player.setCurrentPosition(3.0);
    const PlayerState connecting = player.saveState();
    rig.runFrame();
    player.stop();
    const PlayerState stopped = player.saveState();

    player.restoreState(connecting);
    EXPECT_EQ(player.status(), platform::kStatusConnecting);
    EXPECT_EQ(player.currentPosition(), 3.0);
    rig.runFrame();
    EXPECT_EQ(markerOf(player.frame()), 75);
    player.restoreState(stopped);
    EXPECT_EQ(player.status(), platform::kStatusStopped);
    EXPECT_TRUE(player.frame().empty());
}

// A file whose header names more than it holds (cut short after its index was written) ends
// where its pictures end, as the desktop's player ends it, not at the length it claims.
TEST(FfmpegFileLimits, a_file_cut_short_ends_where_its_pictures_end) {
    const std::string whole = markerVideo({"H264_indexFirst", "-c:v libx264 -preset veryfast -movflags +faststart", "mp4", 25});
    ASSERT_FALSE(whole.empty());
    tarvo::testing::TempFolder folder;
    const std::string bytes = tarvo::testing::TempFolder::readAll(whole);
    const std::string cut = (folder.path() / "cut.mp4").string();
    std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 6 / 10);

    RetroRig rig;
    FfmpegPlayer& player = rig.player_;
    player.setURL(cut);
    player.setCurrentPosition(2.0);
    for (int runs = 0; !player.isFinished() && runs < 1000; ++runs) rig.runFrame();
    EXPECT_EQ(player.status(), kStatusEnded);
    const double end = player.currentPosition();
    EXPECT_GT(end, 3.0);
    EXPECT_LT(end, 10.0);
    EXPECT_NEAR(end, (markerOf(player.frame()) + 1.0) / kMarkerFps, 0.05) << "the end is the last picture's";
    player.setCurrentPosition(11.0);  // past the claimed end too: the end found
    EXPECT_DOUBLE_EQ(player.currentPosition(), end);
    EXPECT_TRUE(player.isFinished());
}

// A stream that grows past the limit on the way (a transport stream of two sizes): its frames
// beyond the limit are not shown, the ones before and the opening are as ever.
TEST(FfmpegFileLimits, frames_larger_than_the_limit_are_not_shown) {
    tarvo::testing::TempFolder folder;
    const std::string video = (folder.path() / "grows.ts").string();
    const std::string make = "cd '" + folder.path().string() + "' && for part in 160x32:0 4112x32:1; do ffmpeg "
                             "-nostdin -v error -f lavfi -i testsrc2=size=${part%:*}:rate=25 -t 1 -c:v libx264 "
                             "-preset ultrafast -output_ts_offset ${part#*:} ${part#*:}.ts || exit 1; done && "
                             "cat 0.ts 1.ts > grows.ts";
    ASSERT_EQ(std::system(make.c_str()), 0);
    RetroRig rig;
    rig.player_.setURL(video);
    rig.runFrame();
    ASSERT_EQ(rig.player_.status(), kStatusPlaying);
    EXPECT_EQ(rig.player_.frame().width, 160);
    rig.player_.setCurrentPosition(1.5);
    rig.runFrame();
    EXPECT_TRUE(rig.player_.frame().empty());
    EXPECT_EQ(rig.player_.status(), kStatusPlaying);
    rig.player_.setCurrentPosition(0.5);
    rig.runFrame();
    EXPECT_EQ(rig.player_.frame().width, 160);
}

using tools::testing::HostileVideo;
using tools::testing::kHostileVideos;

class FfmpegRefuses : public ::testing::TestWithParam<HostileVideo> {};

// The player refuses what the probe refuses, in the same words, once it has connected.
TEST_P(FfmpegRefuses, with_the_probes_reason) {
    const HostileVideo& hostile = GetParam();
    tools::testing::GameFolder folder;
    ASSERT_TRUE(makeHostileVideo(hostile, folder));
    RetroRig rig;
    rig.player_.setURL(folder.path("x.mp4").string());
    EXPECT_EQ(rig.player_.status(), platform::kStatusConnecting);
    rig.runFrame();
    if (hostile.still && rig.player_.status() != kStatusError) {
        // One picture in a video container plays as the desktop's player plays it: ended at once.
        for (int i = 0; i < 3; ++i) rig.runFrame();
        EXPECT_TRUE(rig.player_.isFinished());
        return;
    }
    EXPECT_EQ(rig.player_.status(), kStatusError);
    EXPECT_TRUE(rig.player_.hasFailed());
    EXPECT_NE(rig.player_.errorText().find(hostile.problem), std::string::npos) << rig.player_.errorText();
    EXPECT_TRUE(rig.player_.frame().empty());
}

INSTANTIATE_TEST_SUITE_P(Hostile, FfmpegRefuses, ::testing::ValuesIn(kHostileVideos),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvo::retro::testing
