/*
 * Turns the text of an input script into rules and settings, and turns rules back into text.
 * parseInputScript cuts the text into lines, words() splits each line, and a fresh LineParser
 * reads the words from left to right, adding to the shared InputScript only what it has read to
 * the end. Input names pass through one table in lookUpInput, which the parser and inputForCode
 * both use. formatRule goes the other way and leaves out what equals a default, so that its text
 * parses to the same rule.
 */
#include "tools/sim/input_script.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "game/ascii.h"
#include "game/numbers.h"
#include "game/scene_rules.h"
#include "platform/input.h"
#include "runtime/screen.h"
#include "tools/check/checker.h"

namespace tarvo::tools {
namespace {

std::string lower(std::string_view text) { return lowerAscii(text); }

// A row's spelling of the name is copied into the InputName it yields, so formatRule writes that
// spelling and not the one the script used.
struct NamedInput {
    const char* name;
    InputName::Kind kind;
    int code;
};

// Single letters and digits have no rows, because lookUpInput derives them. Esc and Escape share a
// key code but each keeps its own name.
constexpr NamedInput kInputs[] = {
    {"Space", InputName::Kind::Key, platform::VK_SPACE},
    {"Left", InputName::Kind::Key, platform::VK_LEFT},
    {"Right", InputName::Kind::Key, platform::VK_RIGHT},
    {"Up", InputName::Kind::Key, platform::VK_UP},
    {"Down", InputName::Kind::Key, platform::VK_DOWN},
    {"Esc", InputName::Kind::Key, platform::VK_ESCAPE},
    {"Escape", InputName::Kind::Key, platform::VK_ESCAPE},
    {"Enter", InputName::Kind::Key, 0x0D},
    {"Pause", InputName::Kind::Key, platform::VK_PAUSE},
    {"Button1", InputName::Kind::Button, 1},
    {"Button2", InputName::Kind::Button, 2},
    {"Button3", InputName::Kind::Button, 3},
    {"Button4", InputName::Kind::Button, 4},
    {"Back", InputName::Kind::Button, platform::kJoyButtonBack},
    {"Start", InputName::Kind::Button, platform::kJoyButtonStart},
    {"Guide", InputName::Kind::Button, platform::kJoyButtonGuide},
    {"StickLeft", InputName::Kind::Stick, 'L'},
    {"StickRight", InputName::Kind::Stick, 'R'},
    {"StickUp", InputName::Kind::Stick, 'U'},
    {"StickDown", InputName::Kind::Stick, 'D'},
};

// The longest time a script may name: a day of virtual time. Longer ones are surely a slip,
// and would not fit the program's millisecond counts.
constexpr double kMostMs = 24.0 * 60 * 60 * 1000;

// A time in virtual ms: "1500", "1500ms", "1500 ms", "1.5s", "1.5 s". Consumes the unit word.
// A negative time is none; one past kMostMs is returned as it is, for the caller to refuse.
std::optional<double> readMs(const std::vector<std::string>& words, std::size_t& i) {
    if (i >= words.size()) return std::nullopt;
    std::string word = lower(words[i++]);
    double scale = 1;
    // "ms" must be tested before "s": "1500ms" ends with both, and losing only the "s" would leave
    // "1500m". The size tests keep a bare unit from shrinking to an empty word.
    if (word.size() > 2 && word.ends_with("ms")) {
        word.resize(word.size() - 2);
    } else if (word.size() > 1 && word.ends_with("s")) {
        word.resize(word.size() - 1);
        scale = 1000;
    } else if (i < words.size() && (lower(words[i]) == "ms" || lower(words[i]) == "s")) {
        // The next word is taken only if it is a unit. In "at 1500 press Up" the index stays on
        // "press" for the action to read.
        if (lower(words[i++]) == "s") scale = 1000;
    }
    const auto value = toNumber(word);
    if (!value || *value < 0) return std::nullopt;
    // "1.5s" has become "1.5" with a scale of 1000, which gives 1500.
    return *value * scale;
}

// Seconds of a video position: "20.4", "20.4s", "20.4 s".
std::optional<double> readSeconds(const std::vector<std::string>& words, std::size_t& i) {
    if (i >= words.size()) return std::nullopt;
    std::string word = lower(words[i++]);
    if (word.size() > 1 && word.ends_with("s")) word.resize(word.size() - 1);
    else if (i < words.size() && lower(words[i]) == "s") ++i;
    return toNumber(word);
}

// The names that "when screen NAME opens" can wait for, in any letter case: the screens and the
// movie screen's modes, as the trace's "open" lines name them.
bool isScreenName(const std::string& name) {
    // The main menu is accepted here, although screenNameList leaves it out of its suggestions.
    for (ScreenId id : kScreens)
        if (equalsIgnoringAsciiCase(screenName(id), name)) return true;
    for (MovieMode mode : kMovieModes)
        if (equalsIgnoringAsciiCase(movieModeName(mode), name)) return true;
    return false;
}

// "frmMain, ..., Ending or Credits": the names worth waiting for (reaching the menu ends a run).
std::string screenNameList() {
    std::vector<std::string> names;
    for (ScreenId id : kScreens)
        if (id != ScreenId::MainMenu) names.push_back(screenName(id));
    for (MovieMode mode : kMovieModes) names.push_back(movieModeName(mode));
    std::string list;
    // The last name is joined with "or" and the earlier ones with commas: three names give "A, B
    // or C", two give "A or B".
    for (std::size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return list;
}

// Reads one line with a cursor, i_, that only moves forward. The reading methods return false on
// failure and leave the reason in error, so a caller just returns false in turn. An instance
// serves for one line.
class LineParser {
public:
    LineParser(std::vector<std::string> words, int line) : w_(std::move(words)), line_(line) {}

    std::string error;

    // Only the script's word is lowered, so expected must be in lower case. The cursor moves on a
    // match alone, which lets callers try one word after another.
    bool word(const char* expected) {
        if (i_ < w_.size() && lower(w_[i_]) == expected) { ++i_; return true; }
        return false;
    }
    // Keeps the first message if called again, and returns false so that a caller can fail and
    // return in one statement.
    bool fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }
    bool atEnd() const { return i_ >= w_.size(); }
    // Past the end this gives an empty string. words() never yields an empty word, so callers can
    // take an empty result as a missing one.
    std::string next() { return i_ < w_.size() ? w_[i_++] : std::string(); }

    // A time for the command or word what: *ms, or an error that says what is wrong.
    bool time(const std::string& what, const char* needs, std::int64_t& ms) {
        // Remembers where the time began, since readMs moves the cursor and the message below
        // quotes the first word of it.
        const std::size_t at = i_;
        const auto value = readMs(w_, i_);
        if (!value) return fail("\"" + what + "\" needs " + needs);
        // The limit itself passes. It also keeps the casts to int in action and parse in range, as
        // 86400000 fits 32 bits.
        if (*value > kMostMs)
            return fail("\"" + what + "\" takes at most 24 hours (86400000 ms), not \"" + w_[at] + "\"");
        // Fractions of a millisecond are rounded to the nearest whole, halves upward: 1.5 becomes
        // 2.
        ms = std::llround(*value);
        return true;
    }

    bool occurrence(int& n) {
        // Without the word "time", n keeps its 0, which stands for every time.
        if (!word("time")) return true;
        const auto value = toWhole32(next());
        if (!value || *value < 1) return fail("\"time\" needs a count from 1 on");
        n = *value;
        return true;
    }

    // Stops before "for" without consuming it, as only a tap goes on to read a duration. In "press
    // Up for 200" the "for" is left over, and action refuses it as unexpected.
    bool inputs(std::vector<InputName>& out) {
        while (!atEnd() && lower(w_[i_]) != "for") {
            const std::string name = next();
            const auto input = lookUpInput(name);
            if (!input) return fail("unknown input \"" + name + "\"");
            out.push_back(*input);
        }
        if (out.empty()) return fail("no input named");
        return true;
    }

    // Fills the fields that the verb uses and leaves the others at their defaults, then insists
    // that the line has ended.
    bool action(InputAction& a) {
        const std::string verb = lower(next());
        if (verb == "press" || verb == "tap") {
            a.verb = verb == "press" ? InputAction::Verb::Press : InputAction::Verb::Tap;
            if (!inputs(a.inputs)) return false;
            // A tap without "for" keeps the default hold of 100 ms.
            if (verb == "tap" && word("for")) {
                std::int64_t ms = 0;
                if (!time("for", "a time in ms", ms)) return false;
                a.holdMs = static_cast<int>(ms);
            }
        } else if (verb == "release") {
            a.verb = InputAction::Verb::Release;
            // "all" must be tried first, because inputs would refuse it as an unknown input.
            if (word("all")) a.verb = InputAction::Verb::ReleaseAll;
            else if (!inputs(a.inputs)) return false;
        } else if (verb == "axis") {
            a.verb = InputAction::Verb::Axis;
            const std::string axis = lower(next());
            if (axis != "x" && axis != "y") return fail("\"axis\" needs x or y");
            a.axis = axis[0];
            const auto value = toNumber(next());
            if (!value || *value < 0 || *value > 4294967295.0) return fail("\"axis\" needs a position from 0 to 4294967295");
            // The cast drops a fraction, so 10.9 becomes position 10. The range check above has to
            // come first, and its upper end is the largest unsigned 32-bit value.
            a.value = static_cast<std::int64_t>(*value);
        } else if (verb == "joystick") {
            a.verb = InputAction::Verb::Joystick;
            const std::string what = lower(next());
            if (what == "attach") a.joystickResult = platform::JOYERR_NOERROR;
            else if (what == "unplug") a.joystickResult = platform::JOYERR_UNPLUGGED;
            else if (what == "nodriver") a.joystickResult = platform::MMSYSERR_NODRIVER;
            else if (what == "error") {
                const auto code = toWhole32(next());
                if (!code || *code <= 0) return fail("\"joystick error\" needs a result code above 0");
                a.joystickResult = static_cast<std::uint32_t>(*code);
            } else {
                return fail("\"joystick\" needs attach, unplug, nodriver or error CODE");
            }
        } else {
            return fail(verb.empty() ? "no action" : "unknown action \"" + verb + "\"");
        }
        if (!atEnd()) return fail("unexpected \"" + next() + "\"");
        return true;
    }

    // The rule is built locally and moved into the script only after the whole line has been read,
    // so a line that fails adds nothing. A repeated "messagebox" or "connecting" line replaces the
    // earlier value.
    bool parse(InputScript& script) {
        const std::string first = lower(next());
        InputRule rule;
        rule.line = line_;
        if (first == "messagebox" || first == "connecting") {
            std::int64_t ms = 0;
            if (!time(first, "a time in ms", ms)) return false;
            // Checked before the assignment, so that a line with surplus words does not change the
            // setting.
            if (!atEnd()) return fail("\"" + first + "\" needs a time in ms");
            (first == "messagebox" ? script.messageBoxMs : script.connectingMs) = static_cast<int>(ms);
            return true;
        }
        if (first == "at") {
            if (!time("at", "a virtual time in ms", rule.atMs)) return false;
        } else if (first == "when") {
            if (word("scene")) {
                rule.trigger = InputRule::Trigger::SceneReaches;
                rule.name = next();
                // The scene's name is taken as written, without a check that such a scene exists;
                // the screen's name below is checked against the known ones.
                if (rule.name.empty() || !word("reaches")) return fail("write \"when scene NAME reaches SECONDS ...\"");
                const auto seconds = readSeconds(w_, i_);
                if (!seconds) return fail("\"reaches\" needs a video position in seconds");
                rule.seconds = *seconds;
            } else if (word("screen")) {
                rule.trigger = InputRule::Trigger::ScreenOpens;
                rule.name = next();
                if (rule.name.empty() || !word("opens")) return fail("write \"when screen NAME opens ...\"");
                if (!isScreenName(rule.name))
                    return fail("no screen or movie mode is named \"" + rule.name + "\": write " +
                                screenNameList());
            } else {
                return fail("\"when\" needs \"scene\" or \"screen\"");
            }
            // Only "when" rules get here. After "at 100", the word "time" would be read as the
            // verb and refused as an unknown action.
            if (!occurrence(rule.occurrence)) return false;
        } else {
            return fail("unknown command \"" + first + "\"");
        }
        if (!action(rule.action)) return false;
        script.rules.push_back(std::move(rule));
        return true;
    }

private:
    std::vector<std::string> w_;
    std::size_t i_ = 0;
    int line_;
};

// Commas and colons at the end of a word are dropped, so "at 1500: press Up, Space" gives at,
// 1500, press, Up, Space. A "#" inside a word is kept as part of it. Treating a carriage return as
// a blank lets files with Windows line ends parse alike.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> result;
    std::string current;
    auto flush = [&] {
        while (!current.empty() && (current.back() == ',' || current.back() == ':')) current.pop_back();
        if (!current.empty()) result.push_back(current);
        current.clear();
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '#' && current.empty()) break;  // a comment runs to the end of the line
        if (c == ' ' || c == '\t' || c == '\r') flush();
        else current += c;
    }
    flush();
    return result;
}

}  // namespace

std::optional<InputName> lookUpInput(const std::string& word) {
    const std::string low = lower(word);
    for (const NamedInput& input : kInputs)
        if (lower(input.name) == low) return InputName{input.kind, input.code, input.name};
    // Any other letter or digit is its own key: "1", "2", "V", "B", "M".
    if (word.size() == 1 && std::isalnum(static_cast<unsigned char>(word[0]))) {
        // Windows virtual-key codes for letters and digits equal their upper-case ASCII codes, so
        // "v" gives the code of 'V'. The casts to unsigned char matter because a negative char is
        // not a valid argument to these functions.
        const char key = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        return InputName{InputName::Kind::Key, key, std::string(1, key)};
    }
    return std::nullopt;
}

// An unknown code falls back to Space, in joystick mode too.
InputName inputForCode(const std::string& code, bool joystick) {
    // The game screen's keys for buttons 1 to 4, and each direction's key and stick end.
    static const char* const keys[] = {"Space", "V", "B", "M"};
    // Indexed by the direction's enum value less one, so the rows must keep the enum's order.
    static const char* const directions[][2] = {{"Left", "StickLeft"}, {"Right", "StickRight"},
                                                {"Up", "StickUp"}, {"Down", "StickDown"}};
    const std::optional<InputCode> row = inputCodeOf(code);
    std::string name = "Space";
    if (row && row->button != 0)
        name = joystick ? "Button" + std::to_string(row->button) : keys[row->button - 1];
    else if (row)
        name = directions[static_cast<int>(row->direction) - 1][joystick ? 1 : 0];
    // Dereferenced without a test: each name built above must stay one that lookUpInput knows,
    // through the table or as a single letter.
    return *lookUpInput(name);
}

// A bad line is recorded and parsing goes on, so one pass reports the errors of all lines. The
// rules from good lines are returned even then, so the caller has to look at errors before using
// the script.
InputScript parseInputScript(const std::string& text, std::vector<InputError>& errors) {
    InputScript script;
    // A UTF-8 byte-order mark, as Notepad writes one, is no part of the first line.
    std::istringstream in(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counts skipped and blank lines as well, so that the numbers match the file.
        ++number;
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '{') continue;
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        LineParser parser(std::move(w), number);
        if (!parser.parse(script)) errors.push_back({number, parser.error});
    }
    return script;
}

// Writes the trigger, then the occurrence, then the action, which is the order parse reads them
// in.
std::string formatRule(const InputRule& rule) {
    std::string text;
    switch (rule.trigger) {
        case InputRule::Trigger::At: text = "at " + std::to_string(rule.atMs); break;
        case InputRule::Trigger::SceneReaches:
            text = "when scene " + rule.name + " reaches " + formatSeconds(rule.seconds) + " s";
            break;
        case InputRule::Trigger::ScreenOpens: text = "when screen " + rule.name + " opens"; break;
    }
    // An occurrence of 0 is left out, since the parser demands a count from 1 on.
    if (rule.occurrence > 0) text += " time " + std::to_string(rule.occurrence);
    const InputAction& a = rule.action;
    auto names = [&] {
        std::string list;
        for (const auto& input : a.inputs) list += " " + input.name;
        return list;
    };
    switch (a.verb) {
        case InputAction::Verb::Press: return text + " press" + names();
        case InputAction::Verb::Release: return text + " release" + names();
        case InputAction::Verb::ReleaseAll: return text + " release all";
        case InputAction::Verb::Tap:
            // The hold is left out at 100 because that is the InputAction default, which a parsed
            // tap without "for" gets again.
            return text + " tap" + names() + (a.holdMs != 100 ? " for " + std::to_string(a.holdMs) : "");
        case InputAction::Verb::Axis:
            return text + " axis " + a.axis + " " + std::to_string(a.value);
        case InputAction::Verb::Joystick:
            switch (a.joystickResult) {
                case platform::JOYERR_NOERROR: return text + " joystick attach";
                case platform::JOYERR_UNPLUGGED: return text + " joystick unplug";
                case platform::MMSYSERR_NODRIVER: return text + " joystick nodriver";
                // Codes without a word of their own are written as numbers, the form that
                // "joystick error" reads.
                default: return text + " joystick error " + std::to_string(a.joystickResult);
            }
    }
    return text;
}

}  // namespace tarvo::tools
