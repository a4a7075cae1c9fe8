// Playback held at a point that the screen may move the position at: mpv stops on the last
// frame at or before it whatever the program's own thread is doing, the position reads the
// point passed once that frame has had its time, and a seek or a point moved on plays on with
// no frame from past the point first. Needs an X display (Xvfb in the test run).
#include <gtest/gtest.h>

#include <QWidget>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/qt/mpv_player.h"
#include "platform/qt/qt_platform.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

double at(int frame) { return static_cast<double>(frame) / kNumberedFps; }

TEST(MpvHold, playback_stops_at_the_point_though_the_thread_is_busy_and_goes_on_from_there) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    TempFolder folder;
    const std::string file = numberedVideo(folder.path(), "g25.mp4", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25");
    QtPlatform platform(app());
    QWidget window;
    window.setGeometry(0, 0, 360, 280);
    MpvPlayer player(&window, QRect(0, 0, 320, 240), MpvOptions{"x11"});
    window.show();
    player.setURL(file);
    ASSERT_TRUE(waitUntil(platform, [&] { return player.currentPosition() >= 0.2; }));
    const auto frame = [&] { return shownFrame(player.videoWidget()); };

    // The frame at the point is the last one shown; the thread sleeps until a second past it.
    player.setHoldPoint(at(40));
    const double before = player.currentPosition();
    ASSERT_LT(before, at(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>((at(40) - before) * 1000) + 1000));
    EXPECT_EQ(frame(), 40);
    EXPECT_TRUE(waitUntil(platform, [&] { return player.currentPosition() > at(40); }, 1000)) << "the point never passed";
    EXPECT_LE(player.currentPosition(), at(41) + 1e-6) << "the position runs on past the held frame";
    EXPECT_FALSE(player.isFinished());
    EXPECT_EQ(player.status(), platform::kStatusPlaying);

    // A jump from the hold: nothing but the held frame until the target shows, then playback.
    player.setCurrentPosition(at(100) - 0.01);
    std::vector<int> seen;
    waitUntil(platform, [&] {
        const int f = frame();
        if (f >= 0 && (seen.empty() || seen.back() != f)) seen.push_back(f);
        return f > 102;
    }, 2000);
    ASSERT_GE(seen.size(), 2U) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0], 40);
    EXPECT_EQ(seen[1], 100) << ::testing::PrintToString(seen);

    // Moved on at the hold, the point lets playback go on from the held frame, with no seek.
    player.setHoldPoint(at(130));
    ASSERT_TRUE(waitUntil(platform, [&] { return player.currentPosition() > at(130); }, 3000));
    EXPECT_EQ(frame(), 130);
    seen.clear();
    player.setHoldPoint(std::nullopt);
    waitUntil(platform, [&] {
        const int f = frame();
        if (f >= 0 && (seen.empty() || seen.back() != f)) seen.push_back(f);
        return f >= 140;
    }, 2000);
    ASSERT_GE(seen.size(), 3U) << ::testing::PrintToString(seen);
    EXPECT_EQ(seen[0], 130);
    EXPECT_LE(seen[1], 132) << ::testing::PrintToString(seen);
    EXPECT_GE(player.currentPosition(), at(131));
}

}  // namespace
}  // namespace tarvo::qt::test
