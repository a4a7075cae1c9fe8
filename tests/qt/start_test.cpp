// The program's start-up: its command line, its settings file and what it keeps of a run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/settings_file.h"
#include "app/start.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Puts a program path in front, because readCommandLine takes the whole argument list and the
// first word is not an option. The list is taken by value, so the insertion leaves the caller's
// words as they were.
CommandLineResult read(std::vector<std::string> words) {
    words.insert(words.begin(), "/usr/bin/tarvo");
    return readCommandLine(words);
}

TEST(CommandLine, OptionsAndTheGame) {
    const CommandLineResult none = read({});
    // ASSERT, not EXPECT: the next lines dereference line, so the test has to stop here when there
    // is none.
    ASSERT_TRUE(none.line);
    EXPECT_FALSE(none.line->fullScreen || none.line->joystick || none.line->volume || none.line->captions);
    EXPECT_TRUE(none.line->game.empty());

    // Mixes both spellings of a value, "--volume 30" as two words and "--games=/b" as one. A
    // repeated --games adds a folder instead of replacing the earlier one, and the order given is
    // kept.
    const CommandLineResult all =
        read({"--fullscreen", "--joystick", "--volume", "30", "--games", "/a", "--games=/b", "--captions", "x/demo.trv"});
    ASSERT_TRUE(all.line) << all.error;
    EXPECT_EQ(all.line->fullScreen, true);
    EXPECT_EQ(all.line->joystick, true);
    EXPECT_EQ(all.line->volume, 30);
    EXPECT_EQ(all.line->captions, true);
    EXPECT_EQ(all.line->games, (std::vector<fs::path>{"/a", "/b"}));
    EXPECT_EQ(all.line->game, "x/demo.trv");

    // A name that is no UTF-8 keeps its bytes.
    const CommandLineResult raw = read({"--games=/g\xff", "/x/\xe9t\xe9.trv"});
    // 0xE9 followed by "t" is not valid UTF-8, so a detour through a Unicode text type would
    // replace the byte and the path would no longer name the file on disk.
    ASSERT_TRUE(raw.line) << raw.error;
    EXPECT_EQ(raw.line->games, std::vector<fs::path>{"/g\xff"});
    EXPECT_EQ(raw.line->game, "/x/\xe9t\xe9.trv");

    // After "--" a word is no longer taken for an option, so "-odd.trv" becomes the game; without
    // it a leading dash is an error, as "-x" shows below.
    const CommandLineResult other = read({"--windowed", "--keyboard", "--volume=0", "--no-captions", "--", "-odd.trv"});
    ASSERT_TRUE(other.line) << other.error;
    EXPECT_EQ(other.line->fullScreen, false);
    EXPECT_EQ(other.line->joystick, false);
    EXPECT_EQ(other.line->volume, 0);
    EXPECT_EQ(other.line->captions, false);
    EXPECT_EQ(other.line->game, "-odd.trv");
}

TEST(CommandLine, HelpVersionAndMistakesEndAtOnce) {
    const CommandLineResult help = read({"--help"});
    EXPECT_FALSE(help.line);
    EXPECT_EQ(help.status, kExitOk);
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(help.output.rfind("Usage: tarvo [options] [GAME]", 0), 0u) << help.output;
    for (const char* part : {"--fullscreen", "--volume <N>", "--games <DIR>", "--captions", "--no-captions",
                             "Exit status:", "  3  ", "  5  ", "  6  "})
        EXPECT_NE(help.output.find(part), std::string::npos) << part;
    EXPECT_EQ(read({"-v"}).output, "tarvo 0.01\n");

    // Each row pairs the words with a piece of the expected error. A piece may be the whole line
    // with its newline or just the part that matters, since the loop searches for it as a
    // substring.
    const struct {
        std::vector<std::string> words;
        const char* says;
    } wrong[] = {
        {{"--bogus"}, "tarvo: unknown option --bogus\n"},
        {{"-x"}, "tarvo: unknown option -x\n"},
        {{"--volume"}, "tarvo: --volume needs a whole number from 0 to 100\n"},
        {{"--games"}, "tarvo: --games needs a folder\n"},
        {{"--fullscreen=yes"}, "tarvo: --fullscreen takes no value\n"},
        {{"--volume", "101"}, "from 0 to 100, not \"101\""},
        {{"--volume", "loud"}, "not \"loud\""},
        {{"--fullscreen", "--windowed"}, "exclude each other"},
        {{"--keyboard", "--joystick"}, "exclude each other"},
        {{"--captions", "--no-captions"}, "--captions and --no-captions exclude each other"},
        {{"a.trv", "b.trv"}, "\"b.trv\" is one too many"},
        {{"--games="}, "--games needs a folder"},
    };
    for (const auto& c : wrong) {
        const CommandLineResult result = read(c.words);
        EXPECT_FALSE(result.line) << c.says;
        EXPECT_EQ(result.status, kExitUsage) << c.says;
        // A mistake speaks through error alone; output is for text that was asked for, such as the
        // help.
        EXPECT_TRUE(result.output.empty());
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
    }
}

TEST(SettingsFile, RoundTripDefaultsGarbageAndClamping) {
    TempFolder folder;
    const fs::path file = folder.path() / "tarvo" / "tarvo.conf";
    std::string warning;
    // Neither the file nor its "tarvo" folder exists yet. That counts as a normal first start:
    // defaults, and no warning.
    EXPECT_EQ(readSettings(file, &warning), Settings{}) << "a first start";
    EXPECT_EQ(warning, "");

    fs::create_directories(file.parent_path());
    // The values differ from the defaults, so a field lost on the way to the file or back breaks
    // the comparison below. The negative x must survive too.
    const Settings kept{true, Placement{-20, 30, 800, 600}, 70, true, "/games/demo/demo.trv", false, true};
    ASSERT_TRUE(saveSettings(file, Settings{}, kept, &warning)) << warning;
    EXPECT_EQ(readSettings(file, &warning), kept);
    EXPECT_EQ(warning, "");

    // A number out of range is clamped silently: volume 250 becomes 100 and -3 becomes 0, width 5
    // becomes 160, height 99999 becomes 16384. A value that cannot be understood falls back to its
    // default and is named in the warning. One malformed line discards the whole file, so
    // volume=40 before "noise" is not used. A stage with x and y but no size gives no placement.
    const struct {
        const char* content;
        Settings read;
        const char* warns;  // "" : no warning
    } cases[] = {
        {"[sound]\nvolume=250\n[stage]\nx=1\ny=2\nwidth=5\nheight=99999\n",
         Settings{false, Placement{1, 2, 160, 16384}, 100, false, ""}, ""},
        {"[sound]\nvolume=-3\n[stage]\nx=1\ny=2\n", Settings{false, std::nullopt, 0, false, ""}, ""},
        {"[stage]\nfullscreen=maybe\n[input]\nmode=gamepad\n[sound]\nvolume=loud\n", Settings{},
         "(stage/fullscreen, sound/volume, input/mode)"},
        {"\x01\x02garbage\xff\n==\n[[[\n", Settings{}, "holds no settings (it is not UTF-8 text); the defaults are used"},
        {"[sound]\nvolume=40\nnoise\n", Settings{}, "holds no settings (line 3 is neither a [section] nor a key=value)"},
        {"captions=off\n", Settings{false, std::nullopt, 50, false, "", false}, ""},
        {"captions = ON\n", Settings{}, ""},
        {"captions=maybe\n", Settings{}, "(captions)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        folder.write("tarvo/tarvo.conf", c.content);
        EXPECT_EQ(readSettings(file, &warning), c.read);
        // An empty expectation needs its own branch, because find("") succeeds on any text and
        // would let an unexpected warning pass.
        if (*c.warns) {
            EXPECT_NE(warning.find(c.warns), std::string::npos) << warning;
        } else {
            // The same string serves all cases, so readSettings has to clear what an earlier case
            // left in it: "captions=off" follows a case that warned.
            EXPECT_EQ(warning, "");
        }
    }

    // A folder in the file's place is neither read nor replaced.
    fs::remove(file);
    // The regular file must be gone first, as a directory cannot be created over it.
    fs::create_directories(file);
    EXPECT_EQ(readSettings(file, &warning), Settings{});
    EXPECT_NE(warning.find("is not a regular file"), std::string::npos) << warning;
    EXPECT_FALSE(saveSettings(file, Settings{}, kept, &warning));
    EXPECT_NE(warning.find("not saved"), std::string::npos) << warning;
    EXPECT_TRUE(fs::is_directory(file));
}

// Three states are compared: what was remembered, what the run started with and what it ended
// with. A field is kept from the end only if it changed during the run; otherwise the remembered
// value stays.
TEST(Settings, TheCommandLineOverridesWithoutBeingKept) {
    const Settings remembered{false, Placement{10, 10, 447, 353}, 50, false, "/g/a.trv"};
    CommandLine line;
    line.fullScreen = true;
    line.volume = 20;
    const Settings start = withCommandLine(remembered, line);
    EXPECT_TRUE(start.fullScreen);
    EXPECT_EQ(start.volume, 20);
    EXPECT_EQ(start.stage, remembered.stage);

    // Volume starts at 20 and ends at 20, so the remembered 50 is kept, not the 20 from the
    // command line.
    EXPECT_EQ(settingsToKeep(remembered, start, start), remembered) << "nothing changed in the run";
    Settings end = start;
    end.volume = 30;         // a volume step in the run
    end.lastGame = "/g/b.trv";
    const Settings kept = settingsToKeep(remembered, start, end);
    EXPECT_FALSE(kept.fullScreen) << "--fullscreen is not kept";
    // Here volume went from 20 to 30 during the run, so 30 replaces the remembered 50.
    EXPECT_EQ(kept.volume, 30);
    EXPECT_EQ(kept.lastGame, "/g/b.trv");
    end.fullScreen = false;  // F11 in the run
    EXPECT_FALSE(settingsToKeep(remembered, start, end).fullScreen);

    // --no-captions counts for the run; C in the run is kept.
    line = {};
    line.captions = false;
    const Settings quiet = withCommandLine(remembered, line);
    EXPECT_FALSE(quiet.captions);
    // Captions were off from start to end, which is no change, so the remembered default of on
    // stays.
    EXPECT_TRUE(settingsToKeep(remembered, quiet, quiet).captions);
    Settings toggled = start;
    toggled.captions = false;
    EXPECT_FALSE(settingsToKeep(remembered, start, toggled).captions);
}

}  // namespace
// What escapes the screens ends the run with its own status and one line that names it; a run
// that ends as it should says nothing.
TEST(Start, AFaultThatEscapesTheScreensIsNamedAndEndsWithItsStatus) {
    struct Case {
        const char* says;
        std::function<void()> run;
        int status;
        std::string line;
    };
    // The 42 is not a std::exception and has no what() text, so its line ends without the colon
    // and reason that the runtime_error gets.
    const Case cases[] = {
        {"ends well", [] {}, kExitOk, ""},
        {"a standard exception", [] { throw std::runtime_error("the stage is gone"); }, kExitFault,
         "tarvo: the program ends after a fault it could not handle: the stage is gone\n"},
        {"anything else", [] { throw 42; }, kExitFault, "tarvo: the program ends after a fault it could not handle\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        // A fresh stream for each case, so that the exact comparison sees only what this run
        // wrote.
        std::ostringstream err;
        EXPECT_EQ(runReportingFaults(c.run, err), c.status);
        EXPECT_EQ(err.str(), c.line);
    }
}

}  // namespace tarvo
