// The core's media player driven as the core drives it: a simulated platform whose virtual
// clock advances the player by one frame period of the core's rate at each frame boundary.
#pragma once

#include <cstdint>
#include <vector>

#include "contract/media_player_contract.h"
#include "platform/retro/ffmpeg_player.h"
#include "platform/sim/sim_platform.h"

namespace tarvo::retro::testing {

// Exact frame times at num/den frames a second: frame n begins at n * den / num seconds.
struct FrameClock {
    std::int64_t num = 30000, den = 1001;
    std::int64_t frames = 0;
    std::int64_t ns(std::int64_t n) const { return n * den * 1'000'000'000 / num; }
    // The time from the last frame to the next, and on to it.
    std::int64_t step() {
        ++frames;
        return ns(frames) - ns(frames - 1);
    }
};

struct RetroRig : tarvo::testing::PlayerRig {
    sim::SimPlatform platform_;
    FfmpegPlayer player_;
    FrameClock clock_;
    std::vector<std::int16_t> sound_;  // everything the player has produced
    std::vector<std::int16_t> taken_;
    RetroRig() {
        platform_.onEachMs = [this] {
            while (clock_.ns(clock_.frames + 1) <= platform_.now() * 1'000'000) runFrame();
        };
    }
    // One retro_run: the clock moves one frame on, the sound of that frame is taken.
    void runFrame() {
        player_.advance(clock_.step());
        player_.takeAudio(taken_);
        sound_.insert(sound_.end(), taken_.begin(), taken_.end());
    }
    platform::Platform& platform() override { return platform_; }
    platform::MediaPlayer& player() override { return player_; }
};

}  // namespace tarvo::retro::testing
