// The demo solved by tarvo-sim's solver and replayed by the simulator: the inputs it pressed, at
// their virtual times, for playing the same game in the core a frame at a time.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/core_fixture.h"
#include "retro/core_session.h"
#include "tools/sim/simulation.h"
#include "tools/sim/solver.h"

namespace tarvo::testing {

// What the solved script holds, as the simulator pressed it: each input's presses and releases
// in virtual ms.
struct Timeline {
    std::vector<std::pair<std::int64_t, std::pair<std::string, bool>>> edges;  // t, (input, down)
    std::int64_t endMs = 0;
    // The inputs held in the first millisecond of a frame, when the core reads them.
    std::set<std::string> heldAt(std::int64_t ms) const {
        std::set<std::string> held;
        for (const auto& [t, edge] : edges) {
            if (t > ms) break;
            if (edge.second) held.insert(edge.first);
            else held.erase(edge.first);
        }
        return held;
    }
};

inline std::string field(const std::string& line, const std::string& key) {
    const std::string tag = "\"" + key + "\":";
    const auto at = line.find(tag);
    if (at == std::string::npos) return {};
    auto begin = at + tag.size();
    if (line[begin] == '"') return line.substr(begin + 1, line.find('"', begin + 1) - begin - 1);
    return line.substr(begin, line.find_first_of(",}", begin) - begin);
}

struct SimRun {
    tools::SimResult result;
    Timeline timeline;
    std::int64_t saved = -1;
};

inline SimRun solveAndReplay(const std::filesystem::path& trv) {
    tools::InputScript base;
    base.connectingMs = 1;  // the core's player opens a file at its next millisecond
    tools::SimOptions options;
    const tools::Solution solution = tools::solve(trv, base, options);
    std::ostringstream trace;
    SimRun run;
    run.result = tools::runSimulation(trv, solution.script, options, &trace);
    std::istringstream lines(trace.str());
    for (std::string line; std::getline(lines, line);) {
        const std::string kind = field(line, "kind");
        const std::int64_t t = std::stoll(field(line, "t"));
        if (kind == "press" || kind == "release") run.timeline.edges.push_back({t, {field(line, "input"), kind == "press"}});
        if (kind == "save") run.saved = std::stoll(field(line, "value"));
    }
    run.timeline.endMs = run.result.endMs;
    return run;
}

// The simulator's keys as the core's RetroPad: Space is B, the arrows the D-pad, 1 and 2 are
// Select and Start, as in joystick mode on the desktop.
inline std::uint32_t padOf(const std::set<std::string>& held) {
    static const std::map<std::string, unsigned> ids{
        {"Space", RETRO_DEVICE_ID_JOYPAD_B}, {"V", RETRO_DEVICE_ID_JOYPAD_A},
        {"B", RETRO_DEVICE_ID_JOYPAD_Y},     {"M", RETRO_DEVICE_ID_JOYPAD_X},
        {"Left", RETRO_DEVICE_ID_JOYPAD_LEFT}, {"Right", RETRO_DEVICE_ID_JOYPAD_RIGHT},
        {"Up", RETRO_DEVICE_ID_JOYPAD_UP},   {"Down", RETRO_DEVICE_ID_JOYPAD_DOWN},
        {"1", RETRO_DEVICE_ID_JOYPAD_SELECT}, {"2", RETRO_DEVICE_ID_JOYPAD_START},
    };
    std::uint32_t bits = 0;
    for (const std::string& name : held) {
        const auto it = ids.find(name);
        EXPECT_NE(it, ids.end()) << "no RetroPad input for " << name;
        if (it != ids.end()) bits |= pad(it->second);
    }
    return bits;
}

// The same inputs as the session takes them (InputWord), without a front end.
inline retro::InputWord wordOf(const std::set<std::string>& held) {
    static const std::map<std::string, retro::InputWord> bits{
        {"Space", 1u << 0}, {"V", 1u << 1}, {"B", 1u << 2}, {"M", 1u << 3},
        {"Left", retro::kStickLeft}, {"Right", retro::kStickRight}, {"Up", retro::kStickUp},
        {"Down", retro::kStickDown}, {"1", 1u << 8}, {"2", 1u << 9},
    };
    retro::InputWord word = 0;
    for (const std::string& name : held) word |= bits.at(name);
    return word;
}

}  // namespace tarvo::testing
