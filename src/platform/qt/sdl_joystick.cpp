/*
 * Answers joystick queries by polling SDL: a query starts the subsystems if needed, refreshes the
 * one open device, then reads or describes it. The device is held either as a game controller or
 * as a raw joystick, never both, and the code branches on which pointer is set. Both kinds end in
 * the same record, where a pressed D-pad or hat overrides the stick on its axis.
 */
#include "platform/qt/sdl_joystick.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace tarvo::qt {
namespace {

// SDL's -32768..32767 onto 0..kAxisMax, so that both ends come out exact.
std::uint32_t axisValue(Sint16 value) {
    // Widened to int before the shift: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
    return static_cast<std::uint32_t>(static_cast<int>(value) + 32768);
}
// Integer division makes this 32767, one below the 32768 of an axis at rest, so the centre cannot
// be tested for by equality.
constexpr std::uint32_t kCentre = SdlJoystick::kAxisMax / 2;

// A gamepad's analog stick seldom reaches the very end of its travel, even pushed fully: past
// nine tenths of the way it counts as at the end, so it gives a direction as the D-pad does.
constexpr Sint16 kStickFold = 29491;  // 0.9 * 32767
// The value jumps at the fold: 29490 gives 62258 but 29491 gives 65535, and on the other side
// -29490 gives 3278 but -29491 gives 0. Raw devices go through axisValue() alone.
std::uint32_t stickValue(Sint16 value) {
    if (value >= kStickFold) return SdlJoystick::kAxisMax;
    if (value <= -kStickFold) return 0;
    return axisValue(value);
}

}  // namespace

SdlJoystick::~SdlJoystick() {
    closeDevice();
    if (start_ == Start::Running) SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

bool SdlJoystick::start() {
    // Tried once only: a failure is remembered, so later calls return false without another
    // attempt or another message. The hints have to be set before the subsystems start.
    if (start_ == Start::NotTried) {
        // Without this SDL takes over SIGINT and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) {
            start_ = Start::Running;
            // States are read on demand; queued device events would only pile up.
            SDL_JoystickEventState(SDL_IGNORE);
            SDL_GameControllerEventState(SDL_IGNORE);
        } else {
            start_ = Start::Failed;
            std::fprintf(stderr, "tarvo: the joystick cannot be used: %s\n", SDL_GetError());
        }
    }
    return start_ == Start::Running;
}

void SdlJoystick::closeDevice() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (joystick_) SDL_JoystickClose(joystick_);
    controller_ = nullptr;
    joystick_ = nullptr;
}

bool SdlJoystick::refresh() {
    // Updates the open device's state and looks for devices plugged in or out.
    SDL_JoystickUpdate();
    // Empties SDL's whole queue. This class reads states and no events, but other code in the
    // program could not count on SDL events staying there.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Joystick* open = controller_ ? SDL_GameControllerGetJoystick(controller_) : joystick_;
    // Closing sets both pointers to null, so the same call can go on to open whatever device is
    // now first. A device still attached stays in use even if the list changes.
    if (open && !SDL_JoystickGetAttached(open)) closeDevice();
    if (!controller_ && !joystick_ && SDL_NumJoysticks() > 0) {
        if (SDL_IsGameController(0))
            controller_ = SDL_GameControllerOpen(0);
        else
            joystick_ = SDL_JoystickOpen(0);
        if (controller_ || joystick_) SDL_JoystickUpdate();
    }
    return controller_ || joystick_;
}

std::uint32_t SdlJoystick::joyGetPos(unsigned id, platform::JOYINFO* info) {
    if (!info) return platform::MMSYSERR_INVALPARAM;
    *info = {};
    // The record is already reset here, so a caller that overlooks the error code finds no values
    // from an earlier reading.
    if (!start()) return platform::MMSYSERR_NODRIVER;
    if (id != 0 || !refresh()) return platform::JOYERR_UNPLUGGED;

    std::uint32_t x = kCentre, y = kCentre, buttons = 0;
    bool left = false, right = false, up = false, down = false;
    if (controller_) {
        x = stickValue(SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTX));
        y = stickValue(SDL_GameControllerGetAxis(controller_, SDL_CONTROLLER_AXIS_LEFTY));
        const SDL_GameControllerButton face[4] = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
                                                  SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y};
        // The order of face[] sets the bits: A and X held together give 1 + 4 = 5.
        for (int i = 0; i < 4; ++i)
            if (SDL_GameControllerGetButton(controller_, face[i])) buttons |= 1u << i;
        const std::pair<SDL_GameControllerButton, int> menuButtons[] = {
            {SDL_CONTROLLER_BUTTON_BACK, platform::kJoyButtonBack},
            {SDL_CONTROLLER_BUTTON_START, platform::kJoyButtonStart},
            {SDL_CONTROLLER_BUTTON_GUIDE, platform::kJoyButtonGuide},
        };
        for (const auto& [button, number] : menuButtons)
            if (SDL_GameControllerGetButton(controller_, button)) buttons |= platform::joyButtonBit(number);
        left = SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        right = SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        up = SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_DPAD_UP);
        down = SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    } else {
        const int axes = SDL_JoystickNumAxes(joystick_);
        // An axis the device lacks leaves x or y at the centre, and wZpos as it was reset.
        if (axes > 0) x = axisValue(SDL_JoystickGetAxis(joystick_, 0));
        if (axes > 1) y = axisValue(SDL_JoystickGetAxis(joystick_, 1));
        if (axes > 2) info->wZpos = axisValue(SDL_JoystickGetAxis(joystick_, 2));
        const int count = std::min(SDL_JoystickNumButtons(joystick_), 4);
        for (int i = 0; i < count; ++i)
            if (SDL_JoystickGetButton(joystick_, i)) buttons |= 1u << i;
        if (SDL_JoystickNumHats(joystick_) > 0) {
            const Uint8 hat = SDL_JoystickGetHat(joystick_, 0);
            left = hat & SDL_HAT_LEFT;
            right = hat & SDL_HAT_RIGHT;
            up = hat & SDL_HAT_UP;
            down = hat & SDL_HAT_DOWN;
        }
    }
    // A pressed direction pad or hat holds the stick at that end.
    if (left) x = 0;
    // The later test wins: with left and right both held x ends at kAxisMax, and with up and down
    // both held y does.
    if (right) x = kAxisMax;
    if (up) y = 0;
    if (down) y = kAxisMax;
    info->wXpos = x;
    info->wYpos = y;
    info->wButtons = buttons;
    return platform::JOYERR_NOERROR;
}

std::uint32_t SdlJoystick::joyGetDevCapsA(unsigned id, platform::JOYCAPSA* caps, unsigned size) {
    if (!caps || size == 0) return platform::MMSYSERR_INVALPARAM;
    platform::JOYCAPSA full;
    full.wXmax = full.wYmax = full.wZmax = kAxisMax;
    std::uint32_t result = platform::JOYERR_NOERROR;
    // A failure still copies the record with its axis ranges; only the details of the device are
    // left out.
    if (!start()) {
        result = platform::MMSYSERR_NODRIVER;
    } else if (id != 0 || !refresh()) {
        result = platform::JOYERR_UNPLUGGED;
    } else {
        SDL_Joystick* device = controller_ ? SDL_GameControllerGetJoystick(controller_) : joystick_;
        full.wMid = SDL_JoystickGetVendor(device);
        full.wPid = SDL_JoystickGetProduct(device);
        if (const char* name = SDL_JoystickName(device))
            std::strncpy(full.szPname, name, sizeof full.szPname - 1);
        // For a controller this counts the face buttons; Back, Start and Guide set further bits in
        // joyGetPos(). A raw device reports its full number, though joyGetPos() reads no more than
        // four.
        full.wNumButtons = controller_ ? 4 : static_cast<std::uint32_t>(SDL_JoystickNumButtons(device));
    }
    // The caller's buffer may be only the head of the record.
    std::memcpy(caps, &full, std::min<std::size_t>(size, sizeof full));
    return result;
}

}  // namespace tarvo::qt
