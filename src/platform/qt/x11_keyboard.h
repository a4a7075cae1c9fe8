// The keyboard as the X server sees it, apart from the events that reach the program.
#pragma once

#include <optional>

namespace tarvo::qt {

// Whether the keys that give a virtual key are down right now; nullopt when the program does
// not run on X11 (or the key is one that is not looked up).
std::optional<bool> keyIsDownOnX11(int virtualKey);

}  // namespace tarvo::qt
