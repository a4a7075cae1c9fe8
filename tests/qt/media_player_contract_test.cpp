// The media player contract on the mpv adapter: real videos, no picture; and with a picture,
// every seek shown from a spare decoder primed on its target, which must read exactly the same.
#include "contract/media_player_contract.h"

#include <QApplication>
#include <QWidget>
#include <utility>

#include "platform/qt/mpv_player.h"
#include "platform/qt/mpv_spare.h"
#include "platform/qt/qt_platform.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

using tarvo::testing::kContractVideoSeconds;
using tarvo::testing::MediaPlayerContract;
using tarvo::testing::PlayerBackend;
using tarvo::testing::PlayerRig;

struct MpvRig : PlayerRig {
    QtPlatform platform_{app()};
    MpvPlayer player_{nullptr, QRect(0, 0, 377, 377), MpvOptions{"null"}};
    platform::Platform& platform() override { return platform_; }
    platform::MediaPlayer& player() override { return player_; }
};

// Before each seek while playing, hints its target alone and waits until the spare is primed
// on it, so that the seek takes the spare; before each opening at a start position, hints that
// opening and waits until it is primed, so that the opening shows the parked spare. The video
// has a single keyframe, at its start: every target between 1 s and its last moments seeks
// slowly and must be primed.
class PrimingPlayer : public platform::MediaPlayer {
public:
    PrimingPlayer(MpvPlayer& player, QtPlatform& platform) : player_(player), platform_(platform) {}

    void setStartPosition(double seconds) override {
        start_ = seconds;
        player_.setStartPosition(seconds);
    }
    void setURL(const std::string& path) override {
        const double start = std::exchange(start_, 0.0);
        if (path.empty() || start <= 1 || start >= kContractVideoSeconds - 0.5) return player_.setURL(path);
        player_.hintNextURL(path, start);
        const bool ready = waitUntil(platform_, [&] { return player_.spare() && player_.spare()->primedOnOpening(); });
        if (!ready) ADD_FAILURE() << "no spare primed on the opening at " << start;
        const int taken = MpvSpare::parkedTaken();
        player_.setURL(path);
        if (MpvSpare::parkedTaken() != taken + 1) ADD_FAILURE() << "the opening at " << start << " did not show the spare";
    }

    void setCurrentPosition(double seconds) override {
        if (player_.status() == platform::kStatusPlaying && seconds > 1 && seconds < kContractVideoSeconds - 0.5) {
            player_.hintSeekTargets({seconds});
            const bool ready = waitUntil(platform_, [&] { return player_.spare() && player_.spare()->isReady(); });
            if (!ready) ADD_FAILURE() << "no spare primed on " << seconds;
        }
        player_.setCurrentPosition(seconds);
    }
    std::string URL() const override { return player_.URL(); }
    std::string status() override { return player_.status(); }
    double currentPosition() override { return player_.currentPosition(); }
    void stop() override { player_.stop(); }
    bool hasFailed() override { return player_.hasFailed(); }
    std::string errorText() override { return player_.errorText(); }
    bool isFinished() override { return player_.isFinished(); }
    void setPaused(bool paused) override { player_.setPaused(paused); }
    bool isPaused() const override { return player_.isPaused(); }
    void setVolume(int percent) override { player_.setVolume(percent); }
    int volume() const override { return player_.volume(); }

private:
    MpvPlayer& player_;
    QtPlatform& platform_;
    double start_ = 0;
};

struct PrimedMpvRig : PlayerRig {
    PrimedMpvRig() {
        window_.setGeometry(0, 0, 400, 400);
        window_.show();
    }
    QtPlatform platform_{app()};
    QWidget window_;
    MpvPlayer player_{&window_, QRect(0, 0, 377, 377), MpvOptions{"x11"}};
    PrimingPlayer priming_{player_, platform_};
    platform::Platform& platform() override { return platform_; }
    platform::MediaPlayer& player() override { return priming_; }
    int keyframeEvery() const override { return 1000; }
};

INSTANTIATE_TEST_SUITE_P(
    Players, MediaPlayerContract,
    ::testing::Values(PlayerBackend{"Mpv", [] { return std::unique_ptr<PlayerRig>(new MpvRig); }},
                      PlayerBackend{"MpvPrimed", [] { return std::unique_ptr<PlayerRig>(new PrimedMpvRig); }}),
    tarvo::testing::backendName);

}  // namespace
}  // namespace tarvo::qt::test
