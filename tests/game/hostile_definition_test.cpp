// Game folders that try to make the loader and the high-score save write outside the game, hang
// or flood the user, and two programs that save records into one file at the same time.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/definition.h"
#include "game/high_score.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct LoadCase {
    const char* name;
    std::function<void(const fs::path& game, const fs::path& outside)> make;
    std::string highScoreName;  // as the definition names it
    std::string warning;        // a part of the one warning
    bool keepsPath;             // highScorePath stays set (the file is there, but not usable)
};

void write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Every entry of the folder with the bytes of each regular file, links not followed.
std::vector<std::string> snapshotOf(const fs::path& folder) {
    std::vector<std::string> items;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string item = entry.path().string();
        if (fs::symlink_status(entry.path()).type() == fs::file_type::regular)
            item += "=" + testing::TempFolder::readAll(entry.path());
        items.push_back(std::move(item));
    }
    std::sort(items.begin(), items.end());
    return items;
}

// Each game names a high-score file that leads outside through a link, or is no regular file:
// the game loads at once, says why in one warning, and nothing outside its folder changes.
TEST(HostileGameFolder, HighScoreFilesThatLeadOutOrAreNoFileAreRefused) {
    const std::string without = "; the game is played without a high-score file";
    const std::string leadsOut = "leads outside the game's folder" + without;
    const std::string ownFile = "is one of the game's own files (its definition, a scene script, a movie or a video)";
    const std::vector<LoadCase> cases = {
        {"LinkedSubfolder", [](auto& g, auto& o) { fs::create_directory_symlink(o, g / "sub"); },
         "sub\\notes.txt", "\"sub\\notes.txt\" " + leadsOut, false},
        {"LinkedFile", [](auto& g, auto& o) { fs::create_symlink(o / "notes.txt", g / "g.hi"); },
         "g.hi", "\"g.hi\" " + leadsOut, false},
        {"DanglingLink", [](auto& g, auto& o) { fs::create_symlink(o / "new.txt", g / "g.hi"); },
         "g.hi", "\"g.hi\" " + leadsOut, false},
        {"LinkInCapitals", [](auto& g, auto& o) { fs::create_directory_symlink(o, g / "Sub"); },
         "SUB/notes.txt", "\"SUB/notes.txt\" " + leadsOut, false},
        {"Fifo", [](auto& g, auto&) { ASSERT_EQ(::mkfifo((g / "g.hi").c_str(), 0644), 0); },
         "g.hi", "g.hi is not a regular file); the high score is not kept", true},
        {"Folder", [](auto& g, auto&) { fs::create_directory(g / "g.hi"); },
         "g.hi", "g.hi is a folder); the high score is not kept", true},
        {"LinkToDevZero", [](auto& g, auto&) { fs::create_symlink("/dev/zero", g / "g.hi"); },
         "g.hi", "\"g.hi\" " + leadsOut, false},
        // Files that the first record would destroy: the program, the game's own files, texts.
        {"TheProgram", [](auto& g, auto&) { write(g / "tarvo", "7\n"); },
         "tarvo", "\"tarvo\" is the program or one of its tools" + without, false},
        {"AToolInCapitals", [](auto& g, auto&) { write(g / "tarvo-check", "7\n"); },
         "TARVO-CHECK", "is the program or one of its tools" + without, false},
        {"TheDefinition", [](auto&, auto&) {}, "g.trv", "\"g.trv\" " + ownFile + without, false},
        {"ASceneScriptHeldAsAScore", [](auto& g, auto&) { write(g / "s.txt", "\nvideofile v.mp4\n"); },
         "S.TXT", "\"S.TXT\" " + ownFile, false},
        {"AVideoNotMadeYet", [](auto& g, auto&) { write(g / "s.txt", "videofile v.mp4\n"); },
         "v.mp4", "\"v.mp4\" " + ownFile, false},
        {"AMovieNotMadeYet", [](auto&, auto&) {},
         "m.avi", "\"m.avi\" " + ownFile, false},
        {"AText", [](auto& g, auto&) { write(g / "notes.txt", "Dear diary\r\n0\r\n"); },
         "notes.txt", "\"notes.txt\" holds no high score (a file whose first line is \"Dear diary\")", false},
        {"ALargeFileThatStartsWithANumber", [](auto& g, auto&) { write(g / "data.csv", "1\n" + std::string(300, 'x')); },
         "data.csv", "holds no high score (a file of 302 bytes) and is not replaced" + without, false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder game, outside;
        outside.write("notes.txt", "private\n");
        c.make(game.path(), outside.path());
        game.write("g.trv", "highscore_file " + c.highScoreName + "\nscene s.txt\nending_file m.avi 0 5\n");
        const auto before = entriesOf(outside.path());
        const auto gameBefore = snapshotOf(game.path());

        GameState state;
        const DefinitionLoad load = loadGameDefinition(state, game.path(), "g.trv");
        ASSERT_TRUE(load.ok) << load.error;
        ASSERT_EQ(load.warnings.size(), 1u);
        EXPECT_NE(load.warnings[0].find(c.warning), std::string::npos) << load.warnings[0];
        EXPECT_EQ(state.highScorePath.empty(), !c.keepsPath);

        // The end of a game with a record writes nothing either.
        readHighScore(state);
        EXPECT_EQ(state.hiScore, 0);
        state.score = 900;
        std::string error;
        bool wrote = true;
        // Without a path nothing is to be saved; a FIFO or a folder there is not replaced.
        EXPECT_EQ(saveHighScore(state, game.path(), &error, &wrote), !c.keepsPath) << error;
        EXPECT_FALSE(wrote);
        EXPECT_EQ(entriesOf(outside.path()), before);
        EXPECT_EQ(outside.read("notes.txt"), "private\n");
        EXPECT_EQ(snapshotOf(game.path()), gameBefore);
    }
}

// What the player's own saves leave, and an emptied file, stay the player's high-score file.
TEST(HostileGameFolder, AFileThatHoldsAHighScoreOrNothingIsKept) {
    for (const char* content : {"1250\r\n", "", "  \r\n", " -20 \r\nmore\r\n"}) {
        SCOPED_TRACE(content);
        TempFolder game;
        game.write("g.hi", content);
        game.write("g.trv", "highscore_file g.hi\nscene s.txt\n");
        GameState state;
        const DefinitionLoad load = loadGameDefinition(state, game.path(), "g.trv");
        ASSERT_TRUE(load.ok) << load.error;
        EXPECT_TRUE(load.warnings.empty()) << load.warnings.front();
        EXPECT_EQ(state.highScorePath, (game.path() / "g.hi").string());
        EXPECT_EQ(game.read("g.hi"), content);
    }
}

// A high-score file that was turned into some other text after loading is not replaced.
TEST(HostileGameFolder, TheSaveRefusesAFileThatBecameAText) {
    TempFolder game;
    game.write("g.hi", "100\r\n");
    game.write("g.trv", "highscore_file g.hi\nscene s.txt\n");
    GameState state;
    ASSERT_TRUE(loadGameDefinition(state, game.path(), "g.trv").ok);
    game.write("g.hi", "shopping list\n");
    state.hiScore = 100;
    state.score = 500;
    std::string error;
    EXPECT_FALSE(saveHighScore(state, game.path(), &error));
    EXPECT_NE(error.find("holds no high score (a file whose first line is \"shopping list\")"), std::string::npos) << error;
    EXPECT_EQ(game.read("g.hi"), "shopping list\n");
}

TEST(HostileGameFolder, ADefinitionThatIsNoFileIsRefusedWithItsReason) {
    TempFolder game;
    ASSERT_EQ(::mkfifo((game.path() / "fifo.trv").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", game.path() / "zero.trv");
    fs::create_directory(game.path() / "folder.trv");
    for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
             {"fifo.trv", "is not a regular file"}, {"zero.trv", "is not a regular file"},
             {"folder.trv", "is a folder"}}) {
        GameState state;
        const DefinitionLoad load = loadGameDefinition(state, game.path(), name);
        EXPECT_FALSE(load.ok) << name;
        EXPECT_EQ(load.error, (game.path() / name).string() + " " + reason);
    }
}

// A subfolder swapped for a link after the game was loaded: the save checks again.
TEST(HostileGameFolder, TheSaveRefusesALinkThatAppearedAfterLoading) {
    TempFolder game, outside;
    game.write("scores/g.hi", "100\r\n");
    game.write("g.trv", "highscore_file scores\\g.hi\n");
    GameState state;
    ASSERT_TRUE(loadGameDefinition(state, game.path(), "g.trv").ok);
    ASSERT_FALSE(state.highScorePath.empty());
    fs::remove_all(game.path() / "scores");
    fs::create_directory_symlink(outside.path(), game.path() / "scores");
    state.hiScore = 100;
    state.score = 500;
    std::string error;
    EXPECT_FALSE(saveHighScore(state, game.path(), &error));
    EXPECT_NE(error.find("leads outside the game's folder"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST(HostileGameFolder, TenThousandWarningsComeAsOneTextOfTheFirstTen) {
    std::string text;
    for (int i = 0; i < 10000; ++i) text += "highscore_file ..\\x" + std::to_string(i) + ".hi\n";
    TempFolder game;
    game.write("g.trv", text);
    GameState state;
    const DefinitionLoad load = loadGameDefinition(state, game.path(), "g.trv");
    ASSERT_EQ(load.warnings.size(), 10000u);
    const std::string shown = warningsText(load.warnings);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 10);
    EXPECT_NE(shown.find("x9.hi"), std::string::npos);
    EXPECT_EQ(shown.find("x10.hi"), std::string::npos);
    EXPECT_TRUE(shown.ends_with("\n(9990 more; 10000 warnings in all)")) << shown.substr(shown.size() - 80);
    EXPECT_EQ(warningsText({"one", "two"}), "one\ntwo");
}

// Another program saved 300 after this one read 100: a later 200 must not replace it.
TEST(SaveHighScore, ReadsTheFileAgainAndNeverReplacesAHigherRecord) {
    TempFolder game;
    GameState state;
    state.highScorePath = game.write("g.hi", "300\r\n").string();
    state.hiScore = 100;
    state.score = 200;
    bool wrote = true;
    std::string error;
    EXPECT_TRUE(saveHighScore(state, game.path(), &error, &wrote)) << error;
    EXPECT_FALSE(wrote);
    EXPECT_EQ(game.read("g.hi"), "300\r\n");
    state.score = 301;
    EXPECT_TRUE(saveHighScore(state, game.path(), &error, &wrote)) << error;
    EXPECT_TRUE(wrote);
    EXPECT_EQ(game.read("g.hi"), "301\r\n");
}

// Eight programs finish a game at once, each having read 0: the best of them is kept.
TEST(SaveHighScore, ConcurrentSavesKeepTheBestRecord) {
    for (int round = 0; round < 5; ++round) {
        TempFolder game;
        const fs::path file = game.write("g.hi", "0\r\n");
        std::vector<pid_t> children;
        for (int i = 1; i <= 8; ++i) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                GameState state;
                state.highScorePath = file.string();
                state.score = i * 100;
                ::_exit(saveHighScore(state, game.path()) ? 0 : 1);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        ASSERT_EQ(game.read("g.hi"), "800\r\n") << "round " << round;
        EXPECT_EQ(entriesOf(game.path()).size(), 1u) << "a temporary file was left";
    }
}

TEST(SaveHighScore, WaitsForAnotherSaveAndRemovesLeftoverTemporaryFiles) {
    TempFolder game;
    GameState state;
    state.highScorePath = game.write("g.hi", "10\r\n").string();
    state.score = 50;
    game.write(".g.hi.Ab3xYz", "7\r\n");        // left by a save that was killed
    game.write(".g.hi.Ab3xYz.keep", "other");  // not of that form: kept
    game.write(".other.hi.Ab3xYz", "other");

    // Another program holds the lock for 300 ms; the save waits for it, then writes.
    // The clock starts before the holder's: however late this thread runs on, the lock is
    // released no sooner than 300 ms after it.
    const int held = ::open(game.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto started = std::chrono::steady_clock::now();
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::close(held);
    });
    std::string error;
    const bool saved = saveHighScore(state, game.path(), &error);
    const auto waited = std::chrono::steady_clock::now() - started;
    release.join();
    EXPECT_TRUE(saved) << error;
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_EQ(game.read("g.hi"), "50\r\n");
    EXPECT_EQ(entriesOf(game.path()),
              (std::vector<std::string>{(game.path() / ".g.hi.Ab3xYz.keep").string(),
                                        (game.path() / ".other.hi.Ab3xYz").string(),
                                        (game.path() / "g.hi").string()}));
}

}  // namespace
}  // namespace tarvo
