// The media player contract on the simulated player, on the virtual clock.
#include <filesystem>

#include "contract/media_player_contract.h"
#include "platform/sim/sim_platform.h"

namespace tarvo::sim {
namespace {

using tarvo::testing::MediaPlayerContract;
using tarvo::testing::PlayerBackend;
using tarvo::testing::PlayerRig;

// platform_ stands before player_ because members are built in that order and the player takes the
// platform in its constructor.
struct SimRig : PlayerRig {
    SimPlatform platform_;
    SimMediaPlayer player_{platform_};
    SimRig() {
        // The hook looks only at whether the path exists: any file there gets the contract's
        // length whatever it holds, and a missing one gets no length.
        platform_.mediaDuration = [](const std::string& path) -> std::optional<double> {
            if (!std::filesystem::exists(path)) return std::nullopt;
            return tarvo::testing::kContractVideoSeconds;
        };
    }
    platform::Platform& platform() override { return platform_; }
    platform::MediaPlayer& player() override { return player_; }
};

// The lambda builds a new rig at each call, so one rig's clock and player state do not reach
// another.
INSTANTIATE_TEST_SUITE_P(Players, MediaPlayerContract,
                         ::testing::Values(PlayerBackend{"Sim", [] { return std::unique_ptr<PlayerRig>(new SimRig); }}),
                         tarvo::testing::backendName);

}  // namespace
}  // namespace tarvo::sim
