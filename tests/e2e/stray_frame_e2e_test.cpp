// No frame from past a window's end shows before its jump: the real game screen misses 30
// windows, each jumping over the footage that only a hit shows (every third after a "play"
// segment, whose end holds the same way), and the picture is read frame by frame meanwhile.
#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "platform/qt/qt_platform.h"
#include "qt/qt_test_support.h"
#include "stray_frames.h"

namespace tarvo::e2e {
namespace {

TEST(StrayFrames, NoFrameFromPastAWindowsEndShowsBeforeItsJump) {
    if (!qt::test::onX11()) GTEST_SKIP() << "needs an X display to read the picture from";
    qt::test::TempFolder folder;
    qt::QtPlatform platform(qt::test::app());
    const qt::test::Watchdog watchdog(120'000);
    const bench::StrayFrames seen = bench::playMissedWindows(platform, folder.path(), 30);
    ASSERT_FALSE(watchdog.timedOut());
    std::string strays;
    for (const std::string& line : seen.details) strays += line + "\n";
    EXPECT_EQ(seen.windows, 30) << strays;
    EXPECT_EQ(seen.segments, 10);
    EXPECT_GT(seen.framesSeen, 300) << "the picture was not read";
    EXPECT_EQ(seen.strays, 0) << strays;
}

}  // namespace
}  // namespace tarvo::e2e
