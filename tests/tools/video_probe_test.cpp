// The video probe on videos made at test time: files the player refuses, each with its own
// reason, and real videos with their length, rate and keyframes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "hostile_videos.h"
#include "tool_fixture.h"
#include "platform/av/video_probe.h"

namespace tarvo::media {
namespace {

using tools::testing::GameFolder;
using tools::testing::HostileVideo;
using tools::testing::kHostileVideos;
using tools::testing::makeHostileVideo;
using tools::testing::makeVideo;

// Each HostileVideo parameter brings the text its refusal must contain and whether it should be
// reported as a still picture, so a new entry in kHostileVideos becomes a new test without any
// code here.
class ProbeRefuses : public ::testing::TestWithParam<HostileVideo> {};

TEST_P(ProbeRefuses, WithItsReason) {
    const HostileVideo& c = GetParam();
    GameFolder folder;
    ASSERT_TRUE(makeHostileVideo(c, folder));
    // The file is probed without and then with the keyframe request, since asking for more detail
    // must change neither the refusal nor its reason.
    for (const bool keyframes : {false, true}) {
        const VideoProbe probe = probeVideo(folder.path("x.mp4").string(), keyframes);
        EXPECT_FALSE(probe.playable);
        // A substring match lets the probe add details around the expected reason; on failure the
        // full text is printed.
        EXPECT_NE(probe.problem.find(c.problem), std::string::npos) << probe.problem;
        EXPECT_EQ(probe.stillPicture, c.still);
    }
}

// The entry's name becomes part of the test's name, so names in the table must be unique and hold
// only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Hostile, ProbeRefuses, ::testing::ValuesIn(kHostileVideos),
                         [](const auto& info) { return std::string(info.param.name); });

// Playlists and lists that name an address on this machine: nothing ever connects to it.
TEST(Probe, NeverConnectsToAnAddressThatAVideoNames) {
    // Non-blocking, so that the accept() at the end returns at once when no connection is waiting
    // instead of hanging the test.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // From here the kernel completes incoming connections by itself and queues them, so one made
    // during any probe below is still there for the single accept() after the loop.
    ASSERT_EQ(::listen(listener, 4), 0);
    // The port was left at zero, so bind() took a free one; it is read back here because the lists
    // below must name the real port.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/a.ts";
    GameFolder folder;
    const std::pair<const char*, std::string> lists[] = {
        {"hls.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + url + "\n#EXT-X-ENDLIST\n"},
        {"m3u.mp4", url + "\n"},
        {"pls.mp4", "[playlist]\nFile1=" + url + "\nNumberOfEntries=1\n"},
        {"concat.mp4", "ffconcat version 1.0\nfile " + url + "\n"},
        {"sdp.sdp", "v=0\no=- 0 0 IN IP4 127.0.0.1\ns=x\nc=IN IP4 127.0.0.1\nt=0 0\nm=video " +
                        std::to_string(ntohs(address.sin_port)) + " RTP/AVP 96\na=rtpmap:96 H264/90000\n"},
    };
    for (const auto& [name, text] : lists) {
        folder.write(name, text);
        const VideoProbe probe = probeVideo(folder.path(name).string(), true);
        EXPECT_FALSE(probe.playable) << name;
        EXPECT_FALSE(probe.problem.empty()) << name;
    }
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "a probe connected to " << url;
    // EAGAIN shows that accept() failed because the queue was empty, not because the listener
    // itself was broken.
    EXPECT_EQ(errno, EAGAIN);
    ::close(listener);
}

TEST(Probe, ReadsLengthRateAndKeyframes) {
    GameFolder folder;
    const auto file = folder.path("v.mp4");
    // A keyframe every 10 frames at 25 fps: at 0, 0.4, ... 2.8 s.
    ASSERT_TRUE(makeVideo(file, 3, "-c:v libx264 -preset ultrafast -g 10 -keyint_min 10 -sc_threshold 0"));
    // Without the second argument the video is still judged playable, but the keyframe list stays
    // empty: it is filled only on request.
    const VideoProbe plain = probeVideo(file.string());
    EXPECT_TRUE(plain.playable) << plain.problem;
    EXPECT_TRUE(plain.keyframes.empty());
    const VideoProbe probe = probeVideo(file.string(), true);
    ASSERT_TRUE(probe.playable) << probe.problem;
    EXPECT_EQ(probe.codec, "h264");
    // The tolerance is a little over one frame, which lasts 0.04 s at 25 fps.
    EXPECT_NEAR(probe.durationSeconds, 3.0, 0.05);
    EXPECT_DOUBLE_EQ(probe.framesPerSecond, 25);
    EXPECT_EQ(probe.width, 64);
    EXPECT_EQ(probe.pixelFormat, "yuv420p");
    // 3 s at 25 fps is 75 frames, numbered 0 to 74; keyframes fall on 0, 10, ... 70, which makes
    // 8.
    ASSERT_EQ(probe.keyframes.size(), 8u);
    for (std::size_t i = 0; i < probe.keyframes.size(); ++i)
        EXPECT_NEAR(probe.keyframes[i], 0.4 * static_cast<double>(i), 1e-6);
}

// Its index written first, then the file cut: it plays only as far as its data goes.
TEST(Probe, FileCutShortAfterItsIndexPlaysAsFarAsItsData) {
    GameFolder folder;
    const auto whole = folder.path("whole.mp4");
    // With faststart the index sits ahead of the picture data, so cutting the tail loses frames
    // but keeps the index; at the end of the file it would be lost with them.
    ASSERT_TRUE(makeVideo(whole, 4, "-c:v libx264 -preset ultrafast -movflags +faststart", 25, "320x240"));
    const auto size = std::filesystem::file_size(whole);
    const auto cut = folder.path("cut.mp4");
    std::filesystem::copy_file(whole, cut);
    std::filesystem::resize_file(cut, size / 2);
    const VideoProbe probe = probeVideo(cut.string());
    ASSERT_TRUE(probe.playable) << probe.problem;
    EXPECT_TRUE(probe.cutShort);
    // The index still promises all 4 s, while durationSeconds must follow the data that is left.
    // Its bounds are wide because half the bytes need not hold exactly half the time.
    EXPECT_NEAR(probe.indexedSeconds, 4.0, 0.05);
    EXPECT_GT(probe.durationSeconds, 0.5);
    EXPECT_LT(probe.durationSeconds, 3.5);
    // The uncut original is the control: the same encoding must not be reported as cut short.
    EXPECT_FALSE(probeVideo(whole.string()).cutShort);
}

}  // namespace
}  // namespace tarvo::media
