// A test rig on the simulated desktop: a temporary game folder, the shared records, a Context,
// and a runner that logs every screen it opens. Screens that a test does not build for real are
// replaced by a stub that ends the run, so a test sees exactly where the game handed over.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "runtime/runner.h"
#include "runtime/screen.h"
#include "platform/sim/sim_platform.h"
#include "game/scene_player.h"
#include "support/temp_folder.h"

namespace tarvo {
// Parameterised tests print a screen by its name.
inline void PrintTo(ScreenId id, std::ostream* os) { *os << screenName(id); }
}  // namespace tarvo

namespace tarvo::testing {


// A screen a test does not run: it opens its window (so the log shows it) and closes at once,
// naming no successor.
class StubScreen : public Screen {
public:
    StubScreen(Context& context, ScreenId id) :
        Screen(context), window_(context.platform.createWindow(screenName(id))) {}

protected:
    void Form_Load() override { handOver(ScreenId::None); }
    platform::Window& window() override { return *window_; }

private:
    std::unique_ptr<platform::Window> window_;
};

// Which screens run for real in SimRig::run; all others are stubs.
using ScreenSet = std::vector<ScreenId>;

class SimRig {
public:
    SimRig();

    sim::SimPlatform sim;
    GameState game;
    ScenePlayer scene;  // the game screen's record
    TempFolder folder;
    Context ctx;

    // Writes a file into the game folder (sub-folders are created).
    void write(const std::string& name, const std::string& content);
    // An empty file: enough for the simulated player to open it as a video.
    void touch(const std::string& name) { write(name, ""); }
    std::string path(const std::string& name) const { return (folder.path() / name).string(); }

    // Every screen that the runner opened, in order (stubs included).
    std::vector<ScreenId> opened;

    // Runs screens from first with the given factory (nullptr from it means "stub": the screen
    // is logged and the run ends there). The virtual clock stops at limitMs as a safety net.
    ScreenId run(ScreenId first, const ScreenFactory& factory, std::int64_t limitMs = 3'600'000);
    // Runs the listed screens for real (through the program's own screen factory), stubs for
    // the others.
    ScreenId runReal(ScreenId first, const ScreenSet& real, std::int64_t limitMs = 3'600'000);
};

}  // namespace tarvo::testing
