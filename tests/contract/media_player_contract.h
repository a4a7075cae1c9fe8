// The media player contract (platform/media_player.h), written once and run against every
// implementation: each test program that has one instantiates the suite with its rigs.
// Every wait goes through the rig's platform, so the same cases hold on every clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/platform.h"

namespace tarvo::testing {

// The length of the contract's test video.
inline constexpr double kContractVideoSeconds = 10;

// A player with the platform whose clock moves it.
struct PlayerRig {
    virtual ~PlayerRig() = default;
    virtual platform::Platform& platform() = 0;
    virtual platform::MediaPlayer& player() = 0;
    // The keyframe spacing, in frames, of the test video that the rig plays.
    virtual int keyframeEvery() const { return 15; }
};

struct PlayerBackend {
    const char* name;
    std::function<std::unique_ptr<PlayerRig>()> make;
};
inline void PrintTo(const PlayerBackend& backend, std::ostream* out) { *out << backend.name; }
inline std::string backendName(const ::testing::TestParamInfo<PlayerBackend>& info) { return info.param.name; }

class MediaPlayerContract : public ::testing::TestWithParam<PlayerBackend> {
protected:
    void SetUp() override;
    platform::Platform& platform() { return rig_->platform(); }
    platform::MediaPlayer& player() { return rig_->player(); }
    bool wait(const std::function<bool()>& condition);
    bool opened();
    // Reads the position for a while after a seek to target: it must never fall back behind
    // the target nor run ahead of the time that has passed; returns once it has moved on.
    void expectPlaysOnFrom(double target);

    std::string video_;
    std::unique_ptr<PlayerRig> rig_;
};

}  // namespace tarvo::testing
