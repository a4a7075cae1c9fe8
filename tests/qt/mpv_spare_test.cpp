// The player's spare decoder: primed on a hinted position that seeks slowly, it shows that frame
// at the seek with no other frame first, and playback, pause and the end of the file go on from
// the handle it hands over; positions read as after any seek. Positions near keyframes hold no
// spare. Needs an X display (Xvfb in the test run).
#include <gtest/gtest.h>

#include <QWidget>
#include <optional>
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

// A jump out of a hold (the end of a window, of a "play" segment) shown from the spare: the
// hold ends with it, and the position goes on from the target.
TEST_F(MpvSpareTest, a_primed_jump_from_a_hold_plays_on_from_its_target) {
    player->hintSeekTargets({at(150)});
    ASSERT_TRUE(spareReady());
    player->setHoldPoint(at(40));
    ASSERT_TRUE(waitUntil(platform, [&] { return player->currentPosition() > at(40); }, 3000));
    EXPECT_LE(frame(), 40) << "no frame past the hold point";
    EXPECT_TRUE(jumpTo(150).empty());
    EXPECT_TRUE(waitUntil(platform, [&] { return frame() > 155 && player->currentPosition() > at(155); }, 2000))
        << "stands at " << player->currentPosition() << " showing " << frame();
    EXPECT_LT(player->currentPosition(), at(190));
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

// The next scene's start, primed while this scene plays, in the same file re-opened and in
// another: the next player's opening shows that frame first (nothing black, nothing else) and
// reads as any opening; playback, the screen's seek to the start and the end of the file go on
// from the handle it took.
TEST_F(MpvSpareTest, a_primed_opening_shows_its_frame_first_in_the_next_player) {
    const std::string other = numberedVideo(folder.path(), "g100b.mp4",
                                            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 100 -keyint_min 100 -sc_threshold 0");
    for (const bool otherFile : {false, true}) {
        SCOPED_TRACE(otherFile ? "another file" : "the same file");
        const std::string next = otherFile ? other : file;
        player->setURL(file);
        ASSERT_TRUE(waitUntil(platform, [&] { return player->currentPosition() >= 0.2; }));
        player->hintNextURL(next, at(150));
        ASSERT_TRUE(waitUntil(platform, [&] { return player->spare() && player->spare()->primedOnOpening(); }, 5000));
        const int playing = frame();
        ASSERT_TRUE(waitUntil(platform, [&] { return frame() > playing; }, 1000)) << "the shown picture stands still";
        EXPECT_LT(frame(), 100);

        // The scene's end: the screen stops, and the next opening of the screen has a player of
        // its own. Until its picture shows, the last one of the scene may stay on the screen.
        const int last = frame();
        player->stop();
        player->setURL("");
        player.reset();
        EXPECT_TRUE(MpvSpare::hasParked());
        const int taken = MpvSpare::parkedTaken();
        player = std::make_unique<MpvPlayer>(&window, QRect(0, 0, 320, 240), MpvOptions{"x11"});
        player->setStartPosition(at(150));
        player->setURL(next);
        EXPECT_EQ(player->status(), platform::kStatusConnecting);
        EXPECT_EQ(player->currentPosition(), 0.0);
        EXPECT_EQ(MpvSpare::parkedTaken(), taken + 1) << "the opening did not take the parked spare";
        EXPECT_FALSE(MpvSpare::hasParked());

        std::vector<int> wrong;
        int seen = -1;
        waitUntil(platform, [&] {
            seen = frame();
            if (seen >= 0 && seen != 150 && (seen < last || seen > last + 2)) wrong.push_back(seen);
            return seen == 150;
        }, 1000);
        EXPECT_EQ(seen, 150) << ::testing::PrintToString(wrong);
        EXPECT_TRUE(wrong.empty()) << "shown before the start: " << ::testing::PrintToString(wrong);
        ASSERT_TRUE(waitUntil(platform, [&] { return player->status() != platform::kStatusConnecting; }));
        EXPECT_EQ(player->status(), platform::kStatusPlaying);
        EXPECT_FALSE(player->hasFailed());
        EXPECT_EQ(player->URL(), next);
        // The game screen sets the scene's start once open: no seek, and no frame but those after it.
        EXPECT_NEAR(player->currentPosition(), at(150), 2.0 / kNumberedFps);
        player->setCurrentPosition(at(150));
        EXPECT_DOUBLE_EQ(player->currentPosition(), at(150));
        int previous = frame();
        wrong.clear();
        const bool goesOn = waitUntil(platform, [&] {
            const int now = frame();
            if (now >= 0 && (now < previous || now > previous + 3)) wrong.push_back(now);
            if (now >= 0) previous = now;
            return now > 160;
        }, 2000);
        EXPECT_TRUE(goesOn) << "playback did not go on";
        EXPECT_TRUE(wrong.empty()) << "after the start: " << ::testing::PrintToString(wrong);

        // Pause and the end of the file follow the handle shown.
        player->setPaused(true);
        platform.pauseMs(200);
        for (int i = 0; i < 20; ++i) platform.processEvents();
        const double paused = player->currentPosition();
        const int still = frame();
        platform.pauseMs(300);
        for (int i = 0; i < 20; ++i) platform.processEvents();
        EXPECT_DOUBLE_EQ(player->currentPosition(), paused);
        EXPECT_EQ(frame(), still);
        player->setPaused(false);
        player->setCurrentPosition(at(195));
        EXPECT_TRUE(waitUntil(platform, [&] { return player->isFinished(); }, 3000));
        EXPECT_EQ(player->status(), platform::kStatusEnded);
    }
}

// The next player's own handle, handed to the spare when the parked one is shown, primes as any
// spare does: a slow target hinted during that hand-over is ready in its usual time and shows
// at the jump.
TEST_F(MpvSpareTest, a_target_hinted_while_a_parked_spare_is_shown_is_primed) {
    player->hintNextURL(file, at(150));
    ASSERT_TRUE(waitUntil(platform, [&] { return player->spare() && player->spare()->primedOnOpening(); }, 5000));
    player->stop();
    player->setURL("");
    player.reset();
    player = std::make_unique<MpvPlayer>(&window, QRect(0, 0, 320, 240), MpvOptions{"x11"});
    player->setStartPosition(at(150));
    const int taken = MpvSpare::parkedTaken();
    player->setURL(file);
    ASSERT_EQ(MpvSpare::parkedTaken(), taken + 1) << "the opening did not take the parked spare";
    player->hintSeekTargets({at(60)});  // the hand-over is under way
    ASSERT_TRUE(spareReady()) << "the handle handed to the spare never primed";
    ASSERT_TRUE(waitUntil(platform, [&] { return player->status() == platform::kStatusPlaying; }));
    EXPECT_EQ(jumpTo(60), std::vector<int>{}) << "frames neither from before the jump nor its target";
}

// An opening that is not the one primed opens as before: the parked spare is let go, and the
// player opens its file from mpv at its own start.
TEST_F(MpvSpareTest, an_opening_other_than_the_primed_one_opens_as_before) {
    struct Case {
        const char* name;
        std::optional<int> start;
        bool otherFile;
    };
    const std::string other = numberedVideo(folder.path(), "g100b.mp4",
                                            "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 100 -keyint_min 100 -sc_threshold 0");
    for (const Case& c : {Case{"another start", 120, false}, Case{"another file", 150, true},
                          Case{"no start", std::nullopt, false}}) {
        SCOPED_TRACE(c.name);
        player->setURL(file);
        ASSERT_TRUE(waitUntil(platform, [&] { return player->currentPosition() >= 0.2; }));
        player->hintNextURL(file, at(150));
        ASSERT_TRUE(waitUntil(platform, [&] { return player->spare() && player->spare()->primedOnOpening(); }, 5000));
        player->stop();
        player->setURL("");
        player.reset();
        const int taken = MpvSpare::parkedTaken();
        player = std::make_unique<MpvPlayer>(&window, QRect(0, 0, 320, 240), MpvOptions{"x11"});
        if (c.start) player->setStartPosition(at(*c.start));
        const std::string url = c.otherFile ? other : file;
        player->setURL(url);
        EXPECT_EQ(player->status(), platform::kStatusConnecting);
        EXPECT_EQ(MpvSpare::parkedTaken(), taken);
        EXPECT_FALSE(MpvSpare::hasParked()) << "the spare is kept for nothing";
        ASSERT_TRUE(waitUntil(platform, [&] { return player->status() != platform::kStatusConnecting; }));
        const int expected = c.start.value_or(0);
        EXPECT_TRUE(waitUntil(platform, [&] { const int f = frame(); return f >= expected && f <= expected + 10; }, 2000))
            << "shows " << frame();
        EXPECT_NEAR(player->currentPosition(), at(expected), 0.5);
    }
}

}  // namespace
}  // namespace tarvo::qt::test
