// The player's spare decoder: primed on a hinted position that seeks slowly, it shows that frame
// at the seek with no other frame first, and playback, pause and the end of the file go on from
// the handle it hands over; positions read as after any seek. Positions near keyframes hold no
// spare. Needs an X display (Xvfb in the test run).
#include <gtest/gtest.h>

#include <QWidget>
#include <string>
#include <vector>

#include "platform/qt/keyframe_index.h"
#include "platform/qt/mpv_player.h"
#include "platform/qt/mpv_spare.h"
#include "platform/qt/qt_platform.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

// A keyframe every 100 frames (0 and 4 s): a target 50 frames after one seeks slowly.
std::string sparseKeyframes(const TempFolder& folder) {
    return numberedVideo(folder.path(), "g100.mp4",
                         "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 100 -keyint_min 100 -sc_threshold 0");
}

double at(int frame) { return (frame - 0.3) / kNumberedFps; }  // shows that frame after an exact seek

class MpvSpareTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!onX11()) GTEST_SKIP() << "needs an X display";
        file = sparseKeyframes(folder);
        window.setGeometry(0, 0, 360, 280);
        player = std::make_unique<MpvPlayer>(&window, QRect(0, 0, 320, 240), MpvOptions{"x11"});
        window.show();
        player->setURL(file);
        ASSERT_TRUE(waitUntil(platform, [&] { return player->currentPosition() >= 0.2; }));
    }
    bool spareReady(int timeoutMs = 5000) {
        return waitUntil(platform, [&] { return player->spare() && player->spare()->isReady(); }, timeoutMs);
    }
    int frame() { return shownFrame(player->videoWidget()); }
    // Jumps to target; every frame seen until it shows that is not from before the jump.
    std::vector<int> jumpTo(int target) {
        const int before = frame();
        player->setCurrentPosition(at(target));
        EXPECT_DOUBLE_EQ(player->currentPosition(), at(target)) << "the next read gives the target";
        std::vector<int> wrong;
        int seen = -1;
        waitUntil(platform, [&] {
            seen = frame();
            if (seen >= 0 && seen != target && (seen < before || seen > before + 2)) wrong.push_back(seen);
            return seen == target;
        }, 1000);
        EXPECT_EQ(seen, target) << ::testing::PrintToString(wrong) << " before " << before;
        return wrong;
    }

    TempFolder folder;
    std::string file;
    QtPlatform platform{app()};
    QWidget window;
    std::unique_ptr<MpvPlayer> player;
};

TEST_F(MpvSpareTest, a_primed_target_shows_at_once_and_playback_goes_on_from_it) {
    player->hintSeekTargets({at(150)});
    ASSERT_TRUE(spareReady());
    // Primed beneath: the picture shown is still the one playing.
    const int playing = frame();
    ASSERT_TRUE(waitUntil(platform, [&] { return frame() > playing; }, 1000)) << "the shown picture stands still";
    EXPECT_LT(frame(), 100);

    EXPECT_EQ(jumpTo(150), std::vector<int>{}) << "frames neither from before the jump nor its target";
    EXPECT_TRUE(waitUntil(platform, [&] { return frame() > 152; }, 1000)) << "playback did not go on";
    EXPECT_GT(player->currentPosition(), at(150));

    // The spare primes again on the next hint; a pause right after the jump holds the new handle.
    player->hintSeekTargets({at(60)});
    ASSERT_TRUE(spareReady());
    EXPECT_EQ(jumpTo(60), std::vector<int>{}) << "frames neither from before the jump nor its target";
    player->setPaused(true);
    const auto position = [&] {
        platform.pauseMs(200);
        for (int i = 0; i < 20; ++i) platform.processEvents();
        return player->currentPosition();
    };
    const double paused = position();
    EXPECT_EQ(frame(), 60);
    EXPECT_NEAR(paused, at(60), 1.0 / kNumberedFps);
    EXPECT_DOUBLE_EQ(position(), paused) << "the position moves while paused";
    player->setPaused(false);
    EXPECT_TRUE(waitUntil(platform, [&] { return frame() > 62; }, 1000));

    // A "play" wait reads the position without processing events: playback still goes on.
    player->hintSeekTargets({at(120)});
    ASSERT_TRUE(spareReady());
    player->setCurrentPosition(at(120));
    const std::int64_t start = platform.nowMs();
    while (player->currentPosition() < at(125) && platform.nowMs() - start < 1500) platform.pauseMs(2);
    EXPECT_GE(player->currentPosition(), at(125)) << "stands at the target while no events are processed";

    // The end of the file comes from the handle shown.
    player->hintSeekTargets({at(190)});
    ASSERT_TRUE(spareReady());
    EXPECT_EQ(jumpTo(190), std::vector<int>{}) << "frames neither from before the jump nor its target";
    EXPECT_TRUE(waitUntil(platform, [&] { return player->isFinished(); }, 3000));
    EXPECT_EQ(player->status(), platform::kStatusEnded);
}

// A second seek within the hand-over (the shown handle not yet unpaused) reads its own target
// until playback has restarted there, and playback goes on from it.
TEST_F(MpvSpareTest, a_seek_during_the_hand_over_reads_its_own_target) {
    player->hintSeekTargets({at(150)});
    ASSERT_TRUE(spareReady());
    player->setCurrentPosition(at(150));
    player->setCurrentPosition(at(99));
    const std::int64_t start = platform.nowMs();
    double position = 0;
    while (platform.nowMs() - start < 1000) {
        position = player->currentPosition();
        const double elapsed = static_cast<double>(platform.nowMs() - start) / 1000.0;
        ASSERT_GE(position, at(99) - 0.05) << "read before the target after " << elapsed << " s";
        ASSERT_LE(position, at(99) + elapsed + 0.1) << "read ahead of the target after " << elapsed << " s";
        platform.processEvents();
    }
    EXPECT_GT(position, at(99) + 0.3) << "playback did not go on";
}

TEST_F(MpvSpareTest, only_slow_targets_hold_a_spare) {
    // Wait until the keyframes are known, so that the spare has decided.
    auto guard = std::make_shared<int>(0);
    const auto known = [&] { return KeyframeIndex::lookUp(std::filesystem::absolute(file).lexically_normal().string(),
                                                          [] {}, guard) != nullptr; };
    const auto widgets = window.findChildren<QWidget*>().size();
    player->hintSeekTargets({at(2), at(102), at(110)});  // within 15 frames of a keyframe
    ASSERT_TRUE(waitUntil(platform, known, 5000));
    platform.pauseMs(100);
    for (int i = 0; i < 20; ++i) platform.processEvents();
    EXPECT_FALSE(player->spare() && player->spare()->holdsHandle());
    EXPECT_EQ(window.findChildren<QWidget*>().size(), widgets) << "a second window for nothing";

    player->hintSeekTargets({at(102), at(150)});  // the first slow one is primed
    ASSERT_TRUE(spareReady());
    player->hintSeekTargets({});
    EXPECT_FALSE(player->spare()->holdsHandle()) << "nothing slow ahead: the spare is let go";

    player->hintSeekTargets({at(150)});
    ASSERT_TRUE(spareReady());
    player->stop();
    EXPECT_FALSE(player->spare()->holdsHandle());
}

}  // namespace
}  // namespace tarvo::qt::test
