// What only the mpv adapter has to do: files that are no video, names written on Windows,
// a video output that cannot start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "platform/qt/mpv_player.h"
#include "platform/qt/qt_platform.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

namespace fs = std::filesystem;

class MpvPlayerTest : public ::testing::Test {
protected:
    bool opened(MpvPlayer& player) {
        return waitUntil(platform_, [&] { return player.status() != platform::kStatusConnecting; });
    }
    QtPlatform platform_{app()};
    MpvPlayer player_{nullptr, QRect(0, 0, 377, 377), MpvOptions{"null"}};
    TempFolder folder_;
};

TEST_F(MpvPlayerTest, a_file_that_is_no_video_fails_with_a_reason) {
    const std::string text = folder_.write("scene.mp4", "videofile is not a video\r\n");
    player_.setURL(text);
    ASSERT_TRUE(opened(player_));
    EXPECT_EQ(player_.status(), platform::kStatusError);
    EXPECT_TRUE(player_.hasFailed());
    EXPECT_NE(player_.errorText().find(text), std::string::npos) << player_.errorText();
    player_.setCurrentPosition(3);  // nothing to seek in: no effect, no crash
    EXPECT_EQ(player_.currentPosition(), 0.0);
}

TEST_F(MpvPlayerTest, a_name_with_backslash_and_other_letter_case_finds_the_file) {
    fs::copy_file(testVideo(), folder_.path() / "Scene1.MP4");
    const std::string asWritten = folder_.path().string() + "\\scene1.mp4";
    player_.setURL(asWritten);
    EXPECT_EQ(player_.URL(), asWritten);
    ASSERT_TRUE(opened(player_));
    EXPECT_EQ(player_.status(), platform::kStatusPlaying) << player_.errorText();
}

TEST_F(MpvPlayerTest, a_video_output_that_cannot_start_is_reported) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    QWidget host;
    host.resize(400, 400);
    // No DRM device exists under Xvfb, so this output cannot start; the test video has no
    // sound, so nothing is left to play.
    MpvPlayer player(&host, QRect(0, 0, 377, 377), MpvOptions{"drm"});
    host.show();
    player.setURL(testVideo());
    ASSERT_TRUE(opened(player));
    EXPECT_EQ(player.status(), platform::kStatusError);
    EXPECT_TRUE(player.hasFailed());
    EXPECT_NE(player.errorText().find("no video output could start (tried drm)"), std::string::npos)
        << player.errorText();
    EXPECT_EQ(player.currentVideoOutput(), "");
}

}  // namespace
}  // namespace tarvo::qt::test
