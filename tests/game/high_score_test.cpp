/*
 * Follows a high-score file through its life: createHighScoreFile makes it with 0, readHighScore
 * takes its first line into hiScore, and saveHighScore writes score if that beats hiScore. Reading
 * and saving share the GameState, whose highScorePath names the file. A save leaves hiScore alone,
 * so the new record reaches the state only with the next read. Creating and saving return false
 * with an error text on failure, while a read that finds no usable number just gives 0.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/definition.h"
#include "game/high_score.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(ReadHighScore, ReadsTheFirstLineAndGivesZeroForAnythingElse) {
    // Blanks around the number, a UTF-8 mark before it and a missing line end are all accepted.
    // Otherwise the whole first line must be one integer of 32 signed bits: 2147483647 is read,
    // but 2147483648 gives 0 and is neither wrapped nor clamped.
    const std::vector<std::pair<std::string, std::int32_t>> cases = {
        {"1250\r\n", 1250},
        {" 300 \r\n12\r\nmore\r\n", 300},
        {"-20\r\n", -20},
        {"77", 77},
        {"55\n", 55},
        {"\xEF\xBB\xBF" "42\r\n", 42},
        {"2147483647\r\n", 2147483647},
        {"-2147483648\r\n", -2147483647 - 1},
        {"2147483648\r\n", 0},
        {"\r\n900\r\n", 0},  // empty first line
        {"", 0},
        {"12.5\r\n", 0},
        {"1e3\r\n", 0},
        {"12 34\r\n", 0},
        {"abc\r\n", 0},
        {"\xFF\xFE" "12\r\n", 0},  // a UTF-16 mark: no number
    };
    TempFolder folder;
    for (const auto& [content, expected] : cases) {
        SCOPED_TRACE("content: '" + content + "'");
        const auto file = folder.write("game.hi", content);
        GameState game;
        game.highScorePath = file.string();
        // None of the cases expects 31, so a read that leaves hiScore untouched fails the test.
        game.hiScore = 31;
        readHighScore(game);
        EXPECT_EQ(game.hiScore, expected);
        EXPECT_EQ(folder.read("game.hi"), content) << "the read never changes the file";
    }
}

TEST(ReadHighScore, GivesZeroWithoutAReadableFile) {
    TempFolder folder;
    // This path exists but is a folder, so checking for existence alone would not be enough.
    fs::create_directory(folder.path() / "folder.hi");
    for (const std::string& path : {std::string(), (folder.path() / "missing.hi").string(),
                                   (folder.path() / "folder.hi").string()}) {
        SCOPED_TRACE(path);
        GameState game;
        game.highScorePath = path;
        game.hiScore = 31;
        readHighScore(game);
        EXPECT_EQ(game.hiScore, 0);
    }
    // Reading does not create the file it misses.
    EXPECT_FALSE(fs::exists(folder.path() / "missing.hi"));
}

TEST(SaveHighScore, WritesOnlyABetterScore) {
    struct Case {
        std::int32_t hiScore, score;
        std::string expected;
    };
    // Only a strictly higher score is written: 100 against 100 leaves the empty line in place. In
    // the last case the two scores differ by 4294967295, more than 32 signed bits hold, so
    // comparing them by subtraction would overflow.
    const std::vector<Case> cases = {
        {100, 250, "250\r\n"},
        {-20, -5, "-5\r\n"},
        {100, 100, "\r\n"},
        {100, 99, "\r\n"},
        {-2147483647 - 1, 2147483647, "2147483647\r\n"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hiScore) + " then " + std::to_string(c.score));
        // An empty line: a file that holds no score, which any save replaces.
        const auto file = folder.write("game.hi", "\r\n");
        GameState game;
        game.highScorePath = file.string();
        game.hiScore = c.hiScore;
        game.score = c.score;
        std::string error;
        // Also true where nothing is written, since missing the record is no failure.
        EXPECT_TRUE(saveHighScore(game, folder.path(), &error)) << error;
        EXPECT_EQ(folder.read("game.hi"), c.expected);
        EXPECT_EQ(game.hiScore, c.hiScore);
    }
}

TEST(SaveHighScore, WritesNothingWithoutAFileAndReportsAFailedWrite) {
    GameState game;
    game.score = 10;
    TempFolder folder;
    // With an empty path there is nothing to save, which counts as success; the error argument can
    // be left out.
    EXPECT_TRUE(saveHighScore(game, folder.path()));

    // The folder "missing" does not exist, and a save does not create it.
    game.highScorePath = (folder.path() / "missing" / "game.hi").string();
    std::string error;
    EXPECT_FALSE(saveHighScore(game, folder.path(), &error));
    EXPECT_NE(error.find("game.hi"), std::string::npos) << error;
}

TEST(CreateHighScoreFile, CreatesZeroAndNeverChangesAnExistingFile) {
    TempFolder folder;
    std::string error;
    ASSERT_TRUE(createHighScoreFile(folder.path(), folder.path() / "new.hi", &error)) << error;
    EXPECT_EQ(folder.read("new.hi"), "0\r\n");
    // The blanks and the second line would be lost if the file were rewritten from its score of
    // 812.
    const auto existing = folder.write("old.hi", "  812 \r\nnote\r\n");
    ASSERT_TRUE(createHighScoreFile(folder.path(), existing, &error)) << error;
    EXPECT_EQ(folder.read("old.hi"), "  812 \r\nnote\r\n");
    // Parent folders are not created, so this fails, and the error names the file.
    EXPECT_FALSE(createHighScoreFile(folder.path(), folder.path() / "missing" / "x.hi", &error));
    EXPECT_NE(error.find("x.hi"), std::string::npos) << error;
}

// The round trip of a game: the loader creates the file, the first screen reads 0, a finished
// game with a record saves it, and the next read holds it.
TEST(HighScoreFile, KeepsARecordFromOneGameToTheNext) {
    TempFolder folder;
    folder.write("demo.trv", "highscore_file demo.hi\nscene a.txt\n");
    GameState game;
    // A leftover value that the first read has to replace with the 0 from the new file.
    game.hiScore = 5;
    ASSERT_TRUE(loadGameDefinition(game, folder.path(), "demo.trv").ok);
    readHighScore(game);
    EXPECT_EQ(game.hiScore, 0);
    game.score = 4200;
    ASSERT_TRUE(saveHighScore(game, folder.path()));
    EXPECT_EQ(game.hiScore, 0);
    readHighScore(game);
    EXPECT_EQ(game.hiScore, 4200);
    // Lower than the 4200 just read, so the save succeeds without touching the file.
    game.score = 100;
    ASSERT_TRUE(saveHighScore(game, folder.path()));
    EXPECT_EQ(folder.read("demo.hi"), "4200\r\n");
}

}  // namespace
}  // namespace tarvo
