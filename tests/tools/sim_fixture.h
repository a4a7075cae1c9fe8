// Small games and helpers for the tests of tarvo-sim.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tool_fixture.h"
#include "tools/sim/input_script.h"
#include "tools/sim/simulation.h"

namespace tarvo::tools {

inline void PrintTo(RunEnd end, std::ostream* out) { *out << runEndName(end); }

namespace testing {

// The games below stand in empty files for their videos: each file that exists plays without
// end, a missing one fails as the player fails on it.
inline SimOptions standIns() {
    SimOptions options;
    options.probe = [](const std::string& path) {
        media::VideoProbe probe;
        probe.playable = std::filesystem::exists(path);
        probe.durationSeconds = probe.playable ? 1e6 : 0;
        probe.problem = probe.playable ? "" : "the file does not exist";
        return probe;
    };
    return options;
}

// One scene of one second, one window from 0.2 to 0.4 s: Up scores, a miss costs a life.
inline void writeShortGame(GameFolder& game, const std::string& definition = "lives 2\ncontinues 0\n") {
    game.write("v.avi", "");
    game.write("s.txt",
               "videofile v.avi\nendtime 1\nevent 0.2 0.4 - GO\nif_entry U\nscoremod 10\nend_entry\n"
               "if_miss\nlifemod -1\nend_entry\nend_event\n");
    game.write("g.trv", definition + "highscore_file g.hi\nscene s.txt\n");
}

inline InputScript script(const std::string& text) {
    std::vector<InputError> errors;
    InputScript parsed = parseInputScript(text, errors);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].message);
    return parsed;
}

// The trace lines whose kind is one of kinds.
inline std::vector<std::string> linesOf(const std::string& trace, std::initializer_list<const char*> kinds) {
    std::vector<std::string> picked;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        for (const char* kind : kinds)
            if (line.find(std::string("\"kind\":\"") + kind + "\"") != std::string::npos) picked.push_back(line);
    return picked;
}

}  // namespace testing
}  // namespace tarvo::tools
