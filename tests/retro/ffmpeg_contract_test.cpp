// The media player contract on the core's FFmpeg player, on the core's frame clock.
#include "retro/player_rig.h"

namespace tarvo::retro::testing {
namespace {

using tarvo::testing::MediaPlayerContract;
using tarvo::testing::PlayerBackend;
using tarvo::testing::PlayerRig;

INSTANTIATE_TEST_SUITE_P(Players, MediaPlayerContract,
                         ::testing::Values(PlayerBackend{"Ffmpeg", [] { return std::unique_ptr<PlayerRig>(new RetroRig); }}),
                         tarvo::testing::backendName);

}  // namespace
}  // namespace tarvo::retro::testing
