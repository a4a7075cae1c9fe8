// Loaded into the real program with LD_PRELOAD by the gamepad end-to-end test: a game controller
// on SDL's virtual joystick driver, attached as soon as the program starts SDL's joystick
// subsystem. The test holds its buttons by writing their SDL names into the file that
// TARVO_TEST_PAD names ("back", "start", "a", "dpup" ...; an empty file lets go of all), each state
// written whole and renamed into place. The program is not changed: it finds the controller as
// it finds a real one.
#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include "../../qt/virtual_controller.h"

namespace {

SDL_Joystick* pad = nullptr;
std::chrono::steady_clock::time_point lastRead;

template <typename Fn>
Fn next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

void attach() {
    if (pad || !std::getenv("TARVO_TEST_PAD")) return;
    const SDL_VirtualJoystickDesc desc = tarvo::testing::virtualControllerDesc("Tarvo Test Pad");
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index >= 0) pad = SDL_JoystickOpen(index);
}

// Reads the file at most every 5 ms; a file that cannot be read keeps the buttons as they are.
void follow() {
    const auto now = std::chrono::steady_clock::now();
    if (!pad || now - lastRead < std::chrono::milliseconds(5)) return;
    lastRead = now;
    std::ifstream in(std::getenv("TARVO_TEST_PAD"));
    if (!in) return;
    bool held[SDL_CONTROLLER_BUTTON_MAX] = {};
    for (std::string name; in >> name;) {
        const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
        if (button != SDL_CONTROLLER_BUTTON_INVALID) held[button] = true;
    }
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) SDL_JoystickSetVirtualButton(pad, b, held[b] ? 1 : 0);
}

}  // namespace

extern "C" int SDL_InitSubSystem(Uint32 flags) {
    static const auto real = next<int (*)(Uint32)>("SDL_InitSubSystem");
    const int result = real(flags);
    if (result == 0 && (flags & SDL_INIT_JOYSTICK)) attach();
    return result;
}

extern "C" void SDL_JoystickUpdate(void) {
    static const auto real = next<void (*)(void)>("SDL_JoystickUpdate");
    follow();
    real();
}
