// Exact seeks through the mpv adapter show the frame asked for, also where a stream makes that
// hard: open GOPs, whose frames just before a keyframe are stored after it, and MPEG program
// streams, which have no index to seek by. Needs an X display (Xvfb in the test run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/mpv_player.h"
#include "platform/media_seek.h"
#include "platform/qt/qt_platform.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFps = kNumberedFps;

TEST(MpvSeek, streams_without_an_index_seek_from_a_second_further_back) {
    TempFolder folder;
    struct Case {
        const char* what;
        std::string bytes;
        double offset;
    };
    std::string transport(376, '\0');
    transport[0] = transport[188] = '\x47';
    const std::vector<Case> cases = {
        {"MPEG program stream", std::string("\0\0\1\xba\x44\0\4\0", 8), 1.0},
        {"MPEG-2 elementary stream", std::string("\0\0\1\xb3\x14\0\xf0\x13", 8), 1.0},
        {"H.264 elementary stream", std::string("\0\0\0\1\x67\x64\0\x1e", 8), 1.0},
        {"transport stream", transport, 1.0},
        {"MP4", std::string("\0\0\0\x20" "ftypisom", 12), 0},
        {"Matroska", std::string("\x1a\x45\xdf\xa3\x01\0\0\0", 8), 0},
        {"one 0x47 alone", std::string("\x47\x40\0\x10", 4) + std::string(300, 'x'), 0},
        {"too short", std::string("\0\0", 2), 0},
    };
    for (const Case& c : cases) {
        const fs::path file = folder.path() / "video";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        EXPECT_EQ(platform::seekOffsetFor(file.string()), c.offset) << c.what;
    }
    EXPECT_EQ(platform::seekOffsetFor((folder.path() / "missing").string()), 0);
}

// Targets on both sides of every keyframe (one every 12 frames): the frames just before it
// belong to the GOP before, though stored after it.
TEST(MpvSeek, an_exact_seek_shows_the_frame_asked_for_next_to_a_keyframe) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    TempFolder folder;
    struct Video {
        std::string name, codec;
    };
    const std::vector<Video> videos = {
        {"mpeg2_open_gop.mp4", "-c:v mpeg2video -q:v 4 -bf 2 -g 12"},
        {"mpeg2_open_gop.mpg", "-c:v mpeg2video -q:v 4 -bf 2 -g 12 -f vob"},
        {"h264_open_gop.mp4", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 12 -keyint_min 12 "
                              "-sc_threshold 0 -x264-params bframes=3:open-gop=1"},
    };
    QtPlatform platform(app());
    for (const Video& video : videos) {
        SCOPED_TRACE(video.name);
        const std::string file = numberedVideo(folder.path(), video.name, video.codec);
        QWidget window;
        window.setGeometry(0, 0, 360, 280);
        MpvPlayer player(&window, QRect(0, 0, 320, 240), MpvOptions{"x11"});
        window.show();
        player.setURL(file);
        ASSERT_TRUE(waitUntil(platform, [&] { return player.status() == platform::kStatusPlaying; }));
        player.setPaused(true);
        std::vector<std::string> wrong;
        // Far from each other, so that the frame of the seek before is never taken for the target.
        for (const int target : {11, 36, 12, 47, 13, 70, 22, 95, 23, 34, 71, 35, 46}) {
            // An exact seek shows the first frame that starts at or after the position.
            player.setCurrentPosition((target - 0.3) / kFps);
            int seen = -1;
            waitUntil(platform, [&] { return (seen = shownFrame(player.videoWidget())) == target; }, 3000);
            if (seen != target) wrong.push_back(std::to_string(target) + " showed " + std::to_string(seen));
        }
        EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    }
}

}  // namespace
}  // namespace tarvo::qt::test
