// tarvo-sim --solve: finds, event by event, an input that loses no life, by replaying the scene
// from its start with each candidate input (the simulator is deterministic and fast).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/sim/input_script.h"
#include "tools/sim/simulation.h"

namespace tarvo::tools {

struct Impasse {
    std::string scene;
    int line = 0;
    double windowStart = 0, windowEnd = 0;
    bool windowOpened = false;
};

// An event that the game keeps coming back to whatever input was found for it: the search
// stopped there, and the game plays on from it without inputs.
struct Loop {
    std::string scene;
    int line = 0;
    double windowStart = 0, windowEnd = 0;
};

struct Solution {
    InputScript script;           // the winning input: the base script and one rule an input
    std::vector<Impasse> impasses;  // events that every input (or no input) loses a life at,
                                    // each (scene, line) once
    std::optional<Loop> loop;
    SimResult final;              // the replay of script
};

// base: the author's script (settings, and how the game is started); when it has no rules,
// the game is started with a credit and key 2.
// Each event's result is written to progress, as a comment of the input language, as soon as it
// is found. Every trial of an input plays from the start of the scene it lies in, not of the game.
Solution solve(const std::filesystem::path& trvPath, const InputScript& base, const SimOptions& options,
               std::ostream* progress = nullptr);

// The whole script as the language writes it, with the impasses as comments.
std::string formatSolution(const Solution& solution, const std::string& gameName);

// Solves, prints the script and the final state; 0 when every event was passed and the game
// ended of itself.
int solveGame(const std::filesystem::path& trvPath, const InputScript& base, const SimOptions& options,
              std::ostream& out);

}  // namespace tarvo::tools
