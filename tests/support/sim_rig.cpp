/*
 * Runs screens on the simulated platform and logs each one that the runner asks for. runReal
 * narrows the program's screen factory to the listed screens and passes it to run, which puts a
 * StubScreen wherever a factory gives nullptr.
 */
#include "support/sim_rig.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <stdexcept>

#include <unistd.h>

#include "app/screens.h"

namespace tarvo::testing {

// sim, game and folder must stay declared before ctx, which is built from them.
SimRig::SimRig() : ctx{sim, game, folder.path()} {
    // useJoystick is read at each call, so a test may change it after the rig is built.
    sim.setJoystickChosen([this] { return game.useJoystick != kFalse; });  // as the program does
}

void SimRig::write(const std::string& name, const std::string& content) {
    auto target = folder.path() / name;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary);
    out << content;
    // A failed open also leaves the stream in a failed state, so this check covers it.
    if (!out) throw std::runtime_error("cannot write " + target.string());
}

ScreenId SimRig::run(ScreenId first, const ScreenFactory& factory, std::int64_t limitMs) {
    // The limit counts from the present time, so a second run on the same rig gets its full span:
    // at 5000 with a limit of 1000, it ends at 6000.
    sim.setTimeLimit(sim.now() + limitMs);
    return runScreens(
        ctx, first,
        [&](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
            opened.push_back(id);
            if (auto screen = factory(c, id)) return screen;
            return std::make_unique<StubScreen>(c, id);
        },
        [&] { return sim.timeLimitReached(); });
}

ScreenId SimRig::runReal(ScreenId first, const ScreenSet& real, std::int64_t limitMs) {
    return run(
        first,
        [this, real](Context& c, ScreenId id) -> std::unique_ptr<Screen> {
            if (std::find(real.begin(), real.end(), id) == real.end()) return nullptr;
            return makeScreen(c, id, scene);
        },
        limitMs);
}

}  // namespace tarvo::testing
