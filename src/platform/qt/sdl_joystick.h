// Joystick 0 over SDL2's joystick and game-controller subsystems (SDL's video is not used).
#pragma once

#include "platform/input.h"

struct _SDL_Joystick;
struct _SDL_GameController;

namespace tarvo::qt {

// The first device SDL lists is joystick 0. A device that SDL knows as a game controller is
// read through its mapping (south, east, west, north face buttons are buttons 1 to 4; Back,
// Start and Guide are buttons 9, 10 and 11; the D-pad and the left stick give the axes); any
// other device through its first two axes, its first hat and its first four buttons. Axes run
// 0..kAxisMax, exact at both ends.
class SdlJoystick : public platform::Joystick {
public:
    static constexpr std::uint32_t kAxisMax = 65535;

    SdlJoystick() = default;
    ~SdlJoystick() override;
    SdlJoystick(const SdlJoystick&) = delete;
    SdlJoystick& operator=(const SdlJoystick&) = delete;

    std::uint32_t joyGetPos(unsigned id, platform::JOYINFO* info) override;
    std::uint32_t joyGetDevCapsA(unsigned id, platform::JOYCAPSA* caps, unsigned size) override;

private:
    // Starts the subsystems on first use; false when they cannot start.
    bool start();
    // Brings SDL's device list up to date and opens the first device when none is open.
    bool refresh();
    void closeDevice();

    enum class Start { NotTried, Running, Failed };
    Start start_ = Start::NotTried;
    _SDL_Joystick* joystick_ = nullptr;          // the open raw device, or
    _SDL_GameController* controller_ = nullptr;  // the open game controller
};

}  // namespace tarvo::qt
