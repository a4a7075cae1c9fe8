// tarvo-check on game folders that a hostile or careless author could ship: entries that are no
// files, and a high-score name that leads out of the folder through a link. Each is an error
// with its reason, and the checker neither hangs nor aborts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "tool_fixture.h"
#include "tools/check/checker.h"

namespace tarvo::tools {
namespace {

namespace fs = std::filesystem;
using testing::GameFolder;

// One way to spoil a small game, and the error that the checker must report for it.
struct HostileCheckCase {
    const char* name;
    // Writes g.trv and the case's special entries; outside is a second folder that links can lead
    // to.
    std::function<void(GameFolder& game, const fs::path& outside)> make;
    int line;          // in g.trv
    const char* text;  // a part of the error
};

TEST(CheckHostile, EntriesThatAreNoFilesAndLinksThatLeadOutAreErrors) {
    const HostileCheckCase cases[] = {
        {"HighScoreThroughALinkedFolder",
         [](GameFolder& g, const fs::path& o) {
             // The name itself has no "..": only the link takes it out of the folder. The
             // backslash in the definition separates folder and file, so the name stands for
             // notes.txt in the outside folder.
             fs::create_directory_symlink(o, g.path("sub"));
             g.write("g.trv", "scene s.txt\nhighscore_file sub\\notes.txt\n");
         },
         2, "\"sub\\notes.txt\" leads outside the game's folder; the game is played without a high-score file"},
        {"HighScoreLinkedToAFileOutside",
         [](GameFolder& g, const fs::path& o) {
             // Here the last part of the name is the link, and its folder is the game's own.
             fs::create_symlink(o / "notes.txt", g.path("g.hi"));
             g.write("g.trv", "scene s.txt\nhighscore_file g.hi\n");
         },
         2, "\"g.hi\" leads outside the game's folder"},
        {"HighScoreIsTheDefinition",
         [](GameFolder& g, const fs::path&) { g.write("g.trv", "scene s.txt\nhighscore_file G.trv\n"); },
         2, "\"G.trv\" is one of the game's own files (its definition, a scene script, a movie or a video); the game is played without a high-score file"},
        {"HighScoreIsTheSceneVideo",
         [](GameFolder& g, const fs::path&) { g.write("g.trv", "scene s.txt\nhighscore_file v.avi\n"); },
         2, "\"v.avi\" is one of the game's own files"},
        {"HighScoreIsTheProgram",
         [](GameFolder& g, const fs::path&) {
             // The literal is split because a hex escape takes in every hex digit after it, and E
             // is one.
             g.write("tarvo", "\x7f" "ELF");
             g.write("g.trv", "scene s.txt\nhighscore_file tarvo\n");
         },
         2, "\"tarvo\" is the program or one of its tools"},
        {"HighScoreIsAText",
         [](GameFolder& g, const fs::path&) {
             g.write("readme.txt", "Read me first\n");
             g.write("g.trv", "scene s.txt\nhighscore_file readme.txt\n");
         },
         2, "\"readme.txt\" holds no high score (a file whose first line is \"Read me first\") and is not replaced"},
        {"SceneIsAFifo",
         [](GameFolder& g, const fs::path&) {
             // Opening a FIFO to read waits for a writer, and none comes here, so a checker that
             // simply opened it would hang. A failed ASSERT_EQ leaves only this lambda, not the
             // whole test.
             ASSERT_EQ(::mkfifo(g.path("f.txt").c_str(), 0644), 0);
             g.write("g.trv", "scene s.txt\nscene f.txt\n");
         },
         2, "scene script \"f.txt\" cannot be read (" },
        {"SceneIsAFolder",
         [](GameFolder& g, const fs::path&) {
             fs::create_directory(g.path("d.txt"));
             g.write("g.trv", "scene s.txt\nscene d.txt\n");
         },
         2, "d.txt is a folder)"},
        {"SceneIsALinkLoop",
         [](GameFolder& g, const fs::path&) {
             // The link names itself, so following it never reaches a file.
             fs::create_symlink("l.txt", g.path("l.txt"));
             g.write("g.trv", "scene s.txt\nscene l.txt\n");
         },
         2, "l.txt is a loop of links)"},
        {"SceneLinksToDevZero",
         [](GameFolder& g, const fs::path&) {
             // /dev/zero has no end, so a read up to the end of the file would not return.
             fs::create_symlink("/dev/zero", g.path("z.txt"));
             g.write("g.trv", "scene s.txt\nscene z.txt\n");
         },
         2, "z.txt is not a regular file)"},
        {"MovieIsAFifo",
         [](GameFolder& g, const fs::path&) {
             // The FIFO is reached as a movie this time, which is reported with another message
             // than a scene script.
             ASSERT_EQ(::mkfifo(g.path("m.avi").c_str(), 0644), 0);
             g.write("g.trv", "scene s.txt\nattract_file m.avi 0 5\n");
         },
         2, "movie \"m.avi\" cannot be played: it is not a regular file"},
    };
    for (const HostileCheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New folders for each case, so that no link or FIFO is left for the next one.
        GameFolder game, outside;
        outside.write("notes.txt", "private\n");
        // An empty file will do as the video, since the cases look only for their own error.
        game.write("v.avi", "");
        game.write("s.txt", "videofile v.avi\nendtime 30\n");
        // Runs after the shared files are written, so s.txt and v.avi are there for the g.trv that
        // it adds.
        c.make(game, outside.root());
        std::string failure;
        const auto result = checkGame(game.path("g.trv"), &failure);
        // Stops here when there is no result, because the lines below dereference it.
        ASSERT_TRUE(result) << failure;
        std::string all;
        for (const Finding& f : result->findings) all += formatFinding(f) + "\n";
        // Severity, line and text must all match in one finding; further findings do no harm.
        const bool found = std::any_of(result->findings.begin(), result->findings.end(), [&](const Finding& f) {
            return f.error && f.line == c.line && f.message.find(c.text) != std::string::npos;
        });
        EXPECT_TRUE(found) << all;
        // The file outside must keep its content, whether or not a link led to it.
        EXPECT_EQ(tarvo::testing::TempFolder::readAll(outside.path("notes.txt")), "private\n");
    }
}

// A definition that is a FIFO or a link to a device: exit status 2 with the reason, at once.
TEST(CheckHostile, ADefinitionThatIsNoFileEndsTheProgramWithItsReason) {
    GameFolder game;
    ASSERT_EQ(::mkfifo(game.path("fifo.trv").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", game.path("zero.trv"));
    for (const char* name : {"fifo.trv", "zero.trv"}) {
        std::string out;
        // timeout ends a tool that hangs with status 124, so the test fails on the status instead
        // of blocking the run. The error output is joined to the standard output, as the message
        // is compared below.
        const std::string command =
            "{ timeout 20 " + testing::binary("tarvo-check") + " " + game.path(name).string() + " 2>&1; }";
        EXPECT_EQ(testing::runCommand(command, &out), 2) << out;
        // The path is expected twice: once as the place of the error, once within the reason.
        EXPECT_EQ(out, "tarvo-check: " + game.path(name).string() + ": " + game.path(name).string() +
                           " is not a regular file\n");
    }
}

// Names and values that hold terminal controls: an escape sequence that clears the screen, a
// carriage return that would print a forged summary over a line, a C1 control (CSI): the report
// holds them written out.
TEST(CheckHostile, ControlCharactersInAGamesFilesArePrintedWrittenOut) {
    GameFolder game;
    // A Linux file name may hold any byte but a slash and NUL, so this scene can really exist
    // under its name.
    const std::string scene = "s\x1b[2J\r0_errors.txt";
    // The controls are spread over a video name and an event's text, so that values from inside
    // the script are covered as well as file names. \x07 ends the sequence that \x1b] begins.
    game.write(scene, "videofile v\x1b]2;owned\x07.avi\nendtime 1\nevent 0.2 0.1 - \xc2\x9bHINT\nend_event\n");
    game.write("g.trv", "game_name \x1b[2J\nscene " + scene + "\nlives\x1b[31m 3\n");
    std::string out;
    // Status 1 is for a game that was checked and has errors, against 2 above for a definition
    // that cannot be read.
    EXPECT_EQ(testing::runCommand(testing::binary("tarvo-check") + " '" + game.path("g.trv").string() + "' 2>&1", &out), 1);
    for (const char c : out) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20:
        // 0xC3 would be -61.
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_FALSE((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F) << "a raw control in:\n" << out;
        // One failure prints the whole report, so the loop ends at the first.
        if (HasFailure()) break;
    }
    // The loop lets bytes from 0x80 up pass, so the C1 control, two bytes in UTF-8, is looked for
    // by itself.
    EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos) << out;
    // Each control becomes a backslash, an x and two hex digits: ESC is \x1B and the carriage
    // return \x0D, so the scene's name stays readable on one line.
    EXPECT_NE(out.find("s\\x1B[2J\\x0D0_errors.txt:"), std::string::npos) << out;
}

}  // namespace
}  // namespace tarvo::tools
