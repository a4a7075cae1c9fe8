// The input language of tarvo-sim: what a simulated player presses, and when, written by a game
// author. One command a line; see README-fragment.md for the language itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvo::tools {

// One thing a player can hold: a key, a joystick button or an end of a joystick axis.
struct InputName {
    enum class Kind { Key, Button, Stick } kind = Kind::Key;
    int code = 0;      // virtual key; button number (1 to 4, Back, Start, Guide); stick: 'L', 'R', 'U', 'D'
    std::string name;  // as the language writes it: "Up", "Space", "Button1", "StickLeft"
};

// Looks up a name, in any letter case; nullopt when the language has no such input.
std::optional<InputName> lookUpInput(const std::string& word);
// The name that holds the input code ("1" to "4", "L", "R", "U", "D") in the given mode.
InputName inputForCode(const std::string& code, bool joystick);

struct InputAction {
    enum class Verb { Press, Release, ReleaseAll, Tap, Axis, Joystick } verb = Verb::Press;
    std::vector<InputName> inputs;  // Press, Release, Tap
    int holdMs = 100;               // Tap
    char axis = 'x';                // Axis: 'x' or 'y'
    std::int64_t value = 0;         // Axis: the position
    std::uint32_t joystickResult = 0;  // Joystick: the result code every read gives from now on
};

struct InputRule {
    enum class Trigger { At, SceneReaches, ScreenOpens } trigger = Trigger::At;
    int line = 0;            // in the script file
    std::int64_t atMs = 0;   // At
    std::string name;        // SceneReaches: the scene script; ScreenOpens: a screen or movie mode
    double seconds = 0;      // SceneReaches
    int occurrence = 0;      // SceneReaches, ScreenOpens: only the Nth time; 0 every time
    InputAction action;
};

struct InputScript {
    std::vector<InputRule> rules;  // in file order
    std::optional<int> messageBoxMs;
    std::optional<int> connectingMs;
};

struct InputError {
    int line = 0;
    std::string message;
};

// Parses a whole script; the errors name their lines. Lines that begin with "{" (the JSON
// state that --solve prints last) are ignored, so a solved script can be replayed as it is.
InputScript parseInputScript(const std::string& text, std::vector<InputError>& errors);

// The rule as the language writes it, so that written and parsed rules agree.
std::string formatRule(const InputRule& rule);

}  // namespace tarvo::tools
