// The video probe on videos made at test time: files the player refuses, each with its own
// reason, and real videos with their length, rate and keyframes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "tool_fixture.h"
#include "tools/media/video_probe.h"

namespace tarvo::media {
namespace {

using tools::testing::GameFolder;
using tools::testing::makeVideo;

// Each case makes "x.mp4" in the folder (with a good video "good.mp4" beside it to copy from).
struct HostileVideo {
    const char* name;
    const char* make;  // a shell command run in the folder
    const char* problem;
    bool still = false;
};
void PrintTo(const HostileVideo& c, std::ostream* os) { *os << c.name; }

const HostileVideo kHostile[] = {
    {"Missing", "true", "does not exist"},
    {"Empty", ": > x.mp4", "the file is empty"},
    {"TextNamedMp4", "echo 'not a video' > x.mp4", "in no video format"},
    {"IndexCutOff", "head -c 3000 good.mp4 > x.mp4", "damaged or incomplete"},
    {"IndexOverwritten", "sed 's/moov/mooo/g' good.mp4 > x.mp4", "damaged or incomplete"},
    {"StillPicture", "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48 -frames:v 1 -f image2 -c:v png x.mp4",
     "still picture", true},
    {"SingleFrameMp4", "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=64x48 -frames:v 1 -c:v mpeg4 x.mp4",
     "still picture", true},
    {"AudioOnly", "ffmpeg -nostdin -v error -f lavfi -i sine=d=2 -c:a aac x.mp4", "no video stream"},
    {"HlsPlaylist", "printf '#EXTM3U\\n#EXT-X-TARGETDURATION:10\\n#EXTINF:10,\\nhttp://127.0.0.1:9/a.ts\\n' > x.mp4",
     "M3U playlist"},
    {"PlsPlaylist", "printf '[playlist]\\nFile1=http://127.0.0.1:9/a\\n' > x.mp4", "PLS playlist"},
    {"EdlList", "printf '# mpv EDL v0\\ngood.mp4,0,1\\n' > x.mp4", "EDL edit list"},
    {"ConcatList", "printf 'ffconcat version 1.0\\nfile good.mp4\\n' > x.mp4", "concatenation list"},
    {"Fifo", "mkfifo x.mp4", "not a regular file"},
    {"LinkToDevZero", "ln -s /dev/zero x.mp4", "not a regular file"},
    {"Folder", "mkdir x.mp4", "is a folder"},
    {"LinkLoop", "ln -s y.mp4 x.mp4 && ln -s x.mp4 y.mp4", "loop of links"},
};

class ProbeRefuses : public ::testing::TestWithParam<HostileVideo> {};

TEST_P(ProbeRefuses, WithItsReason) {
    const HostileVideo& c = GetParam();
    GameFolder folder;
    ASSERT_TRUE(makeVideo(folder.path("good.mp4"), 2, "-c:v libx264 -preset ultrafast"));
    ASSERT_EQ(std::system(("cd '" + folder.root().string() + "' && " + c.make).c_str()), 0) << c.make;
    for (const bool keyframes : {false, true}) {
        const VideoProbe probe = probeVideo(folder.path("x.mp4").string(), keyframes);
        EXPECT_FALSE(probe.playable);
        EXPECT_NE(probe.problem.find(c.problem), std::string::npos) << probe.problem;
        EXPECT_EQ(probe.stillPicture, c.still);
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, ProbeRefuses, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Probe, ReadsLengthRateAndKeyframes) {
    GameFolder folder;
    const auto file = folder.path("v.mp4");
    // A keyframe every 10 frames at 25 fps: at 0, 0.4, ... 2.8 s.
    ASSERT_TRUE(makeVideo(file, 3, "-c:v libx264 -preset ultrafast -g 10 -keyint_min 10 -sc_threshold 0"));
    const VideoProbe plain = probeVideo(file.string());
    EXPECT_TRUE(plain.playable) << plain.problem;
    EXPECT_TRUE(plain.keyframes.empty());
    const VideoProbe probe = probeVideo(file.string(), true);
    ASSERT_TRUE(probe.playable) << probe.problem;
    EXPECT_EQ(probe.codec, "h264");
    EXPECT_NEAR(probe.durationSeconds, 3.0, 0.05);
    EXPECT_DOUBLE_EQ(probe.framesPerSecond, 25);
    EXPECT_EQ(probe.width, 64);
    EXPECT_EQ(probe.pixelFormat, "yuv420p");
    ASSERT_EQ(probe.keyframes.size(), 8u);
    for (std::size_t i = 0; i < probe.keyframes.size(); ++i)
        EXPECT_NEAR(probe.keyframes[i], 0.4 * static_cast<double>(i), 1e-6);
}

// Its index written first, then the file cut: it plays only as far as its data goes.
TEST(Probe, FileCutShortAfterItsIndexPlaysAsFarAsItsData) {
    GameFolder folder;
    const auto whole = folder.path("whole.mp4");
    ASSERT_TRUE(makeVideo(whole, 4, "-c:v libx264 -preset ultrafast -movflags +faststart", 25, "320x240"));
    const auto size = std::filesystem::file_size(whole);
    const auto cut = folder.path("cut.mp4");
    std::filesystem::copy_file(whole, cut);
    std::filesystem::resize_file(cut, size / 2);
    const VideoProbe probe = probeVideo(cut.string());
    ASSERT_TRUE(probe.playable) << probe.problem;
    EXPECT_TRUE(probe.cutShort);
    EXPECT_NEAR(probe.indexedSeconds, 4.0, 0.05);
    EXPECT_GT(probe.durationSeconds, 0.5);
    EXPECT_LT(probe.durationSeconds, 3.5);
    EXPECT_FALSE(probeVideo(whole.string()).cutShort);
}

}  // namespace
}  // namespace tarvo::media
