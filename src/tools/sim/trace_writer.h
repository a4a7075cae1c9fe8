// The JSON Lines trace of tarvo-sim: one object a line, each with "t" (virtual ms) and "kind".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "runtime/screen.h"
#include "game/game_state.h"

namespace tarvo::tools {

// One field of a trace line: a number, a boolean or a text.
using TraceValue = std::variant<std::int64_t, double, bool, std::string>;
struct TraceField {
    std::string key;
    TraceValue value;
};

// text as a JSON string. Bytes that are no UTF-8 (a file name in a legacy code page) are
// written as U+FFFD each, so that every line is valid JSON.
std::string jsonString(std::string_view text);

class TraceWriter {
public:
    explicit TraceWriter(std::ostream& out) : out_(out) {}

    // What the program told the simulator: "open", "window", "input", "resolve", "action",
    // "save", each with the fields of its notification.
    void write(std::int64_t t, const Observation& observation);
    // The simulator's own lines: "label", "caption", "message", "report", "press", "release",
    // "axis", "joystick".
    void write(std::int64_t t, std::string_view kind, std::initializer_list<TraceField> fields);
    // The final "state" line: every GameState field under its own name, and why the run ended.
    void writeState(std::int64_t t, const GameState& game, std::string_view end);

private:
    std::ostream& out_;
};

}  // namespace tarvo::tools
