// What the program asks of the X server directly, where Qt has no call for it.
#pragma once

#include <cstdint>
#include <optional>

namespace tarvo::qt {

// The X server's keymap: which key codes are down at the moment it was read.
struct X11Keymap {
    char bits[32] = {};
};
// One round trip to the server; nullopt when the program does not run on X11.
std::optional<X11Keymap> readX11Keymap();
// Whether the keys that give a virtual key are down in the keymap; nullopt for a key that is
// not looked up.
std::optional<bool> keyIsDownIn(const X11Keymap& keymap, int virtualKey);

// Whether the keys that give a virtual key are down right now; nullopt when the program does
// not run on X11 (or the key is one that is not looked up).
std::optional<bool> keyIsDownOnX11(int virtualKey);

// Empties the title of a native window. Qt never leaves a title empty (it shows the
// application's name instead), but a game without a name has an empty caption.
void clearX11WindowTitle(std::uintptr_t window);

// Stacks a native child window directly above or below a sibling of it (both children of the
// same native window); Qt can only raise a window to the top or lower it to the bottom.
void stackX11Window(std::uintptr_t window, std::uintptr_t sibling, bool above);

// Whether a window manager that follows the desktop conventions (_NET_SUPPORTING_WM_CHECK)
// runs on the display: without one, nobody acts on a request for fullscreen.
bool windowManagerRunning();

// The X atom of that name; 0 when the program does not run on X11.
std::uint32_t x11Atom(const char* name);

// From now on, a connection to the X server that breaks (the server ends or dies) ends the
// program at once with `status` and a line on the standard error. Qt's thread and the video
// output's each learn of it through Xlib or xcb, and each would otherwise call exit(): two
// exits at once, with the other threads still running, crashed the program.
void endWhenTheDisplayIsLost(int status);

}  // namespace tarvo::qt
