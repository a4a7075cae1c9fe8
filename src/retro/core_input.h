// The input of one frame, read from the front end by polling on its own thread, so that
// run-ahead, rewind and netplay, which run frames again with the input they recorded, replay
// the keyboard as they do the pad.
//
// The RetroPad of port 0 is the desktop's joystick 0: B (south) button 1, A (east) 2, Y (west)
// 3, X (north) 4, Select Back, Start Start, the D-pad and the left stick the four directions;
// L3 (the stick pressed) is the desktop's C (captions off or on). With the desktop keys on, the
// keyboard plays as on the desktop as well: Space, V, B, M and the arrows are the four buttons
// and directions; 1, 2, Esc, Enter, P, Pause and C are passed on as keys.
// Off, no raw key is read: RetroArch's hotkeys (Space, P, M, Esc, F-keys...) stay its own, and
// it maps the keyboard to the RetroPad itself.
#pragma once

#include <libretro.h>

#include "retro/core_options.h"
#include "retro/core_session.h"

namespace tarvo::retro {

// padConnected: the front end has not set port 0 to no device.
InputWord readFrameInput(retro_input_state_t state, const CoreSettings& settings, bool padConnected);

}  // namespace tarvo::retro
