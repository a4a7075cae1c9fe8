// A game controller on SDL's virtual joystick driver, as the tests attach one: every button and
// axis of SDL's controller layout, so that SDL maps it as a game controller.
#pragma once

#include <SDL.h>

namespace tarvo::testing {

inline SDL_VirtualJoystickDesc virtualControllerDesc(const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = name;
    return desc;
}

}  // namespace tarvo::testing
