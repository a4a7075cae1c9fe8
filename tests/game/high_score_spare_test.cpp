// High scores of games whose folder cannot be written: kept in the user's data folder.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/definition.h"
#include "game/high_score_spare.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The game folders are writable on the disk (the tests may run as root, who writes anywhere):
// the store is told which ones count as read-only.
class SpareHighScoresTest : public ::testing::Test {
protected:
    SpareHighScoresTest() :
        games(folder.path() / "games"), scores(folder.path() / "data/tarvo/scores"),
        store(fileHighScores(), scores, [this](const fs::path& f) { return !readOnly.count(f); }) {
        fs::create_directories(games / "ro");
        fs::create_directories(games / "rw");
        readOnly.insert(games / "ro");
    }

    TempFolder folder;
    fs::path games, scores;
    std::set<fs::path> readOnly;
    SpareHighScores store;
};

TEST_F(SpareHighScoresTest, AReadOnlyGameKeepsItsScoreInTheDataFolderAndReadsTheHigherOfTheTwo) {
    const fs::path game = games / "ro", file = game / "demo.hi", spare = store.sparePath(file);
    EXPECT_EQ(spare.parent_path(), scores);
    EXPECT_NE(spare, store.sparePath(games / "rw" / "demo.hi")) << "two games of one name share a file";

    std::string error;
    ASSERT_TRUE(store.create(game, file, &error)) << error;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(folder.readAll(spare), "0\r\n");
    EXPECT_NE(store.takeNotice().find(spare.string()), std::string::npos);
    EXPECT_EQ(store.takeNotice(), "") << "the notice is given once";
    ASSERT_TRUE(store.create(game, file, &error));
    EXPECT_EQ(store.takeNotice(), "") << "the spare file was there already";

    bool wrote = false;
    ASSERT_TRUE(store.saveRecord(game, file, 700, &wrote, &error)) << error;
    EXPECT_TRUE(wrote);
    EXPECT_EQ(folder.readAll(spare), "700\r\n");
    EXPECT_EQ(store.readFirstLine(file), "700");
    // A file shipped with the game that holds more wins; one that holds less or garbage does not.
    for (const auto& [shipped, read] : {std::pair{"900\r\n", "900"}, {"300\r\n", "700"}, {"x\r\n", "700"}}) {
        folder.write("games/ro/demo.hi", shipped);
        EXPECT_EQ(store.readFirstLine(file), read) << shipped;
    }
}

TEST_F(SpareHighScoresTest, AWritableGameAndARefusedNameStayAsBefore) {
    const fs::path file = games / "rw" / "demo.hi";
    std::string error;
    bool wrote = false;
    ASSERT_TRUE(store.create(games / "rw", file, &error));
    ASSERT_TRUE(store.saveRecord(games / "rw", file, 50, &wrote, &error));
    EXPECT_EQ(folder.readAll(file), "50\r\n");
    EXPECT_EQ(store.takeNotice(), "");
    EXPECT_FALSE(fs::exists(scores));

    // A name that leads outside the game's folder is refused, read-only or not.
    readOnly.insert(folder.path());
    EXPECT_FALSE(store.create(games / "ro", folder.path() / "outside.hi", &error));
    EXPECT_FALSE(fs::exists(scores));
}

TEST_F(SpareHighScoresTest, TheLoaderSaysOnceWhereTheScoreIsKept) {
    folder.write("games/ro/demo.trv", "scene s.txt\r\nhighscore_file demo.hi\r\n");
    for (int run = 0; run < 2; ++run) {
        GameState game;
        const DefinitionLoad load = loadGameDefinition(game, games / "ro", "demo.trv", store);
        ASSERT_TRUE(load.ok) << load.error;
        if (run == 0) {
            ASSERT_EQ(load.warnings.size(), 1u);
            EXPECT_NE(load.warnings[0].find("cannot be written"), std::string::npos) << load.warnings[0];
        } else {
            EXPECT_TRUE(load.warnings.empty());
        }
        readHighScore(game, store);
        EXPECT_EQ(game.hiScore, 0);
    }
}

}  // namespace
}  // namespace tarvo
