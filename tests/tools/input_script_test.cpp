// The input language: what each command means (shown by its canonical form), settings, and
// the errors an author gets for lines the language does not have.
#include <gtest/gtest.h>

#include "tools/sim/input_script.h"

namespace tarvo::tools {
namespace {

// Runs short scripts through parseInputScript and checks what it gives back: rules, the two
// waiting times in milliseconds, and errors with a line and a message. Rules are compared as text
// that formatRule writes, so each expected rule reads like the command itself. Each case starts
// with its own empty error list, because the parser reports into a vector that the caller passes
// in. The key and joystick codes are checked directly through inputForCode, with no script.
struct RoundTrip {
    const char* written;
    const char* canonical;
};

// Virtual times and hold times come out as bare milliseconds, so "1.5 s" becomes 1500 and "for
// 0.5s" becomes "for 500", while a video position stays in seconds. Command words and input names
// take the parser's own letter case; scene and screen names keep the author's, as "Docks.TXT" and
// "attract" do. "time 1" is kept when written and not added when left out.
TEST(InputScript, CommandsReadAsMeant) {
    const RoundTrip cases[] = {
        {"at 1500 tap 2", "at 1500 tap 2"},
        {"AT 1.5 s Press Left up", "at 1500 press Left Up"},
        {"at 2s release all", "at 2000 release all"},
        {"at 250ms tap space for 0.5s", "at 250 tap Space for 500"},
        {"when scene docks.txt reaches 20.4 s press Up", "when scene docks.txt reaches 20.4 s press Up"},
        {"when scene Docks.TXT reaches 20.4s, time 2: tap v for 300 ms",
         "when scene Docks.TXT reaches 20.4 s time 2 tap V for 300"},
        {"when screen Ending opens tap Esc", "when screen Ending opens tap Esc"},
        {"when screen frmGenericContinue opens time 1 tap 2", "when screen frmGenericContinue opens time 1 tap 2"},
        {"at 0 press Button3 StickDown", "at 0 press Button3 StickDown"},
        {"at 0 axis y 65535", "at 0 axis y 65535"},
        {"at 5 joystick unplug", "at 5 joystick unplug"},
        {"at 5 joystick error 5", "at 5 joystick error 5"},
        {"at 5 tap m  # a comment", "at 5 tap M"},
        {"at 86400 s tap 2 for 86400000", "at 86400000 tap 2 for 86400000"},  // a whole day is allowed
        {"when screen attract opens tap 1", "when screen attract opens tap 1"},
    };
    for (const RoundTrip& c : cases) {
        std::vector<InputError> errors;
        const InputScript script = parseInputScript(c.written, errors);
        EXPECT_TRUE(errors.empty()) << c.written << ": " << (errors.empty() ? "" : errors[0].message);
        // Stops the test here on a wrong count, since the next lines index the first rule.
        ASSERT_EQ(script.rules.size(), 1u) << c.written;
        EXPECT_EQ(formatRule(script.rules[0]), c.canonical);
        // The canonical form reads back as the same rule.
        const InputScript again = parseInputScript(formatRule(script.rules[0]), errors);
        ASSERT_EQ(again.rules.size(), 1u);
        // Catches a canonical text that means something else when read again: the 500 in "at 250
        // tap Space for 500" has no unit now and must still count as milliseconds.
        EXPECT_EQ(formatRule(again.rules[0]), c.canonical);
    }
}

TEST(InputScript, SettingsCommentsAndTheSolversStateLine) {
    std::vector<InputError> errors;
    // The indented line that starts with a brace must give neither a rule nor an error.
    const InputScript script = parseInputScript(
        "# settings\nmessagebox 250\n\nconnecting 0.1 s\n  {\"t\":5,\"kind\":\"state\"}\nat 3 tap 1\n", errors);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(script.messageBoxMs, 250);
    // 0.1 s is 100 ms; the bare 250 above was already milliseconds.
    EXPECT_EQ(script.connectingMs, 100);
    ASSERT_EQ(script.rules.size(), 1u);
    // Comments, blank lines and the state line all count: the tap is the only rule, yet its line
    // is 6.
    EXPECT_EQ(script.rules[0].line, 6);
}

// Notepad begins a UTF-8 file with a byte-order mark: it is no part of the first command.
TEST(InputScript, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
    // The second text also ends its lines with CR LF and has a comment right after the mark. Both
    // start with a character that is no hex digit; one such as the "a" of "at" would be taken into
    // the \xBF escape.
    for (const char* text : {"\xEF\xBB\xBFmessagebox 250\nat 3 tap 1\n", "\xEF\xBB\xBF# solved\r\nmessagebox 250\r\nat 3 tap 1\r\n"}) {
        std::vector<InputError> errors;
        const InputScript script = parseInputScript(text, errors);
        EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].message);
        EXPECT_EQ(script.messageBoxMs, 250);
        ASSERT_EQ(script.rules.size(), 1u);
        EXPECT_EQ(formatRule(script.rules[0]), "at 3 tap 1");
    }
}

TEST(InputScript, ErrorsNameTheirLineAndWhatIsWrong) {
    // Each message is only a part of the expected text. The limit is exact to the millisecond:
    // 86400.001 s is 86400001 ms and refused, while the 86400 s of the first test passes.
    const std::pair<const char*, const char*> cases[] = {
        {"at x tap 2", "\"at\" needs a virtual time"},
        {"at -5 tap 2", "\"at\" needs a virtual time"},
        {"at 5 hop 2", "unknown action \"hop\""},
        {"at 5 press Jump", "unknown input \"Jump\""},
        {"at 5 press", "no input named"},
        {"at 5 tap 2 for", "\"for\" needs a time"},
        {"when scene a.txt reaches tap 2", "needs a video position"},
        {"when scene a.txt at 3 tap 2", "when scene NAME reaches"},
        {"when screen frmMain tap 2", "when screen NAME opens"},
        {"when scene a.txt reaches 3 time 0 tap 2", "\"time\" needs a count"},
        {"when clock ticks tap 2", "\"when\" needs \"scene\" or \"screen\""},
        {"at 5 axis z 3", "\"axis\" needs x or y"},
        {"at 5 joystick wobble", "\"joystick\" needs attach"},
        {"at 5 release all now", "unexpected \"now\""},
        {"messagebox soon", "\"messagebox\" needs a time"},
        {"fly 3", "unknown command \"fly\""},
        // Longer than a day: surely a slip, and too long for the program's counts.
        {"messagebox 3000000000", "\"messagebox\" takes at most 24 hours (86400000 ms), not \"3000000000\""},
        {"connecting 1e12", "\"connecting\" takes at most 24 hours"},
        {"at 5 tap 1 for 1e12", "\"for\" takes at most 24 hours"},
        {"at 86400.001 s tap 2", "\"at\" takes at most 24 hours"},
        {"when screen frmMian opens tap 2", "no screen or movie mode is named \"frmMian\""},
    };
    for (const auto& [line, message] : cases) {
        std::vector<InputError> errors;
        parseInputScript(std::string("at 1 tap 1\n") + line + "\n", errors);
        // One faulty line gives exactly one error, with no further ones from the rest of its
        // words.
        ASSERT_EQ(errors.size(), 1u) << line;
        EXPECT_EQ(errors[0].line, 2) << line;
        EXPECT_NE(errors[0].message.find(message), std::string::npos) << line << ": " << errors[0].message;
    }
}

TEST(InputScript, InputCodesMapToTheKeysOrTheJoystickOfTheMode) {
    // Code, key name, joystick name. The lower-case "r" shows that the letter case of a code does
    // not matter.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"1", "Space", "Button1"}, {"2", "V", "Button2"}, {"3", "B", "Button3"}, {"4", "M", "Button4"},
        {"L", "Left", "StickLeft"}, {"r", "Right", "StickRight"}, {"U", "Up", "StickUp"}, {"D", "Down", "StickDown"},
    };
    for (const auto& [code, key, joystick] : cases) {
        // The second argument picks the device: false for the keys, true for the joystick.
        EXPECT_EQ(inputForCode(code, false).name, key);
        EXPECT_EQ(inputForCode(code, true).name, joystick);
    }
}

}  // namespace
}  // namespace tarvo::tools
