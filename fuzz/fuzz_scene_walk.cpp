// Walks arbitrary bytes as a scene script with the game screen's own walk: the reading, the
// event lookup from many positions, every resolution and the walk over every block. Checks
// what must hold for any script.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "game/scene_script.h"
#include "game/scene_walk.h"

namespace {

// Plays nothing; the video is wherever the walk last put it.
class StillHost : public tarvo::SceneHost {
public:
    double at = 0;
    double position() override { return at; }
    void seek(double seconds) override { at = seconds; }
    void playSegment(double, double to) override { at = to; }
    void showMessage(const std::string&) override {}
    void scoreOrLivesChanged() override {}
    void windowOpened(int, const std::string&) override {}
    void windowClosed() override {}
    void eventResolved(int line, const std::string&) override {
        if (line < 1 || line >= tarvo::kSceneLineSlots) std::abort();
    }
    void actionRun(std::string_view, const std::string&) override {}
    void authorReport(int line, const std::string& text) override {
        if (line < 0 || line > tarvo::kSceneLineSlots || text.empty()) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size() && lines.size() < 400) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    const tarvo::SceneScript script = tarvo::parseSceneScript(lines);

    tarvo::GameState game;
    game.lives = 3;
    tarvo::ScenePlayer scene;
    StillHost host;
    tarvo::SceneWalk walk(game, scene, host);
    walk.setLines(script.lines);
    for (const double position : {-1.0, 0.0, 1.5, 20.0, 1e9}) {
        host.at = position;
        try {
            walk.findNextEvent();
        } catch (const tarvo::SceneError& error) {
            if (scene.eventLine != tarvo::kSceneLineSlots || error.line() < 1) std::abort();
            continue;
        }
        // The current event starts after the position, or none is pending.
        if (scene.eventLine < 1 || scene.eventLine > tarvo::kSceneLineSlots) std::abort();
        if (scene.eventLine != tarvo::kSceneLineSlots && !(scene.eventStart > position)) std::abort();
        // Each pass of the tick at the window's edges: open, then passed and resolved. The
        // marker of no further event (0 to 0) opens no window.
        const double windowStart = scene.eventStart, windowEnd = scene.eventEnd;
        const bool pending = walk.eventPending();
        if (!pending && (scene.eventLine != tarvo::kSceneLineSlots || windowStart != 0 || windowEnd != 0)) std::abort();
        walk.windowPass(windowStart);
        if ((scene.eventOpen == tarvo::kTrue) != (pending && windowStart <= windowEnd)) std::abort();
        host.at = windowEnd + 1;
        walk.windowPass(host.at);
        if (!scene.inputKey.empty() || scene.entryMatched != tarvo::kFalse) std::abort();
    }
    for (int n = 1; n < tarvo::kSceneLineSlots; ++n)
        if (!script.lines[n].empty()) walk.walkEveryBlock(n);
    return 0;
}
