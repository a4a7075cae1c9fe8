// The media player contract on the mpv adapter: real videos, no picture.
#include "contract/media_player_contract.h"

#include <QApplication>

#include "platform/qt/mpv_player.h"
#include "platform/qt/qt_platform.h"
#include "qt_test_support.h"

namespace tarvo::qt::test {
namespace {

using tarvo::testing::MediaPlayerContract;
using tarvo::testing::PlayerBackend;
using tarvo::testing::PlayerRig;

struct MpvRig : PlayerRig {
    QtPlatform platform_{app()};
    MpvPlayer player_{nullptr, QRect(0, 0, 377, 377), MpvOptions{"null"}};
    platform::Platform& platform() override { return platform_; }
    platform::MediaPlayer& player() override { return player_; }
};

INSTANTIATE_TEST_SUITE_P(Players, MediaPlayerContract,
                         ::testing::Values(PlayerBackend{"Mpv", [] { return std::unique_ptr<PlayerRig>(new MpvRig); }}),
                         tarvo::testing::backendName);

}  // namespace
}  // namespace tarvo::qt::test
