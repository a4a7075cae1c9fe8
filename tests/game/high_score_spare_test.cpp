// High scores of games whose folder cannot be written: kept in the user's data folder.
#include <gtest/gtest.h>

#include <cctype>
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
    // The predicate reads readOnly through this at each call, so a test can mark more folders
    // after construction. The scores folder is not made here, which lets tests tell whether the
    // store made it.
    SpareHighScoresTest() :
        games(folder.path() / "games"), scores(folder.path() / "data/tarvo/scores"),
        store(fileHighScores(), scores, [this](const fs::path& f) { return !readOnly.count(f); }) {
        fs::create_directories(games / "ro");
        fs::create_directories(games / "rw");
        readOnly.insert(games / "ro");
    }

    // Members are built in this order: the paths need folder, and store needs scores. The store is
    // also destroyed before the set that its predicate reads.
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
        // The spare file holds 700 throughout: 900 beats it, 300 does not, and x is no number, so
        // 700 stands.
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
    // The folder of outside.hi now counts as read-only, which would call for a spare file; the
    // name must still be refused, so no scores folder appears.
    EXPECT_FALSE(store.create(games / "ro", folder.path() / "outside.hi", &error));
    EXPECT_FALSE(fs::exists(scores));
}

TEST_F(SpareHighScoresTest, TheLoaderSaysOnceWhereTheScoreIsKept) {
    folder.write("games/ro/demo.trv", "scene s.txt\r\nhighscore_file demo.hi\r\n");
    // Both runs share the fixture's store and disk. The first makes the spare file and warns; the
    // second finds it there and stays silent.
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

TEST_F(SpareHighScoresTest, ASpareNameIsBoundedAndReadableWhateverTheGameNames) {
    // With the 17 further bytes allowed below it would come to 260, over the 255 that Linux file
    // systems commonly allow for a name, so the spare name has to be cut.
    const std::string longName = std::string(240, 'x') + ".hi";  // a legal name of 243 bytes
    // Holds terminal control sequences, the last one begun by U+009B in UTF-8. The literal is
    // split there because a hex escape takes in all the hex digits that follow, and would swallow
    // the 31.
    const std::string escapes = "\x1b]0;owned\x07\x1b[2J\xc2\x9b" "31m.hi";
    std::set<fs::path> spares;
    // The first two names agree in their first 240 bytes, so a cut within those needs something
    // more to tell the two spare files apart.
    for (const std::string& name : {longName, std::string(240, 'x') + "y.hi", escapes, std::string("p\xc3\xa4iv\xc3\xa4.hi")}) {
        const fs::path file = games / "ro" / name, spare = store.sparePath(file);
        const std::string kept = spare.filename().string();
        EXPECT_LE(kept.size(), 17 + SpareHighScores::kSpareNameBytes) << kept;
        // isalnum is undefined for negative values, which a plain char above 0x7F can have; hence
        // the cast.
        for (char c : kept)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') << kept;
        spares.insert(spare);

        std::string error;
        ASSERT_TRUE(store.create(games / "ro", file, &error)) << error;
        EXPECT_EQ(folder.readAll(spare), "0\r\n");
        const std::string notice = store.takeNotice();
        EXPECT_NE(notice.find(spare.string()), std::string::npos) << notice;
        EXPECT_EQ(notice.find('\x1b'), std::string::npos) << "a terminal would obey it";
    }
    EXPECT_EQ(spares.size(), 4u) << "names alike in their first bytes share a spare file";
}

TEST_F(SpareHighScoresTest, AnInstalledGameKeepsItsScoreInTheDataFolderWithoutANoticeWhoeverRunsIt) {
    // The store below gets a list of folders whose games count as installed. This game lies under
    // the second; the first does not exist and must not hinder the match. As the predicate calls
    // everything writable, only the place can send the score to the spare file.
    const fs::path system = folder.path() / "usr/share", game = system / "tarvo/games/demo";
    fs::create_directories(game);
    // Writable here, as an installed game is to root.
    SpareHighScores installed(fileHighScores(), scores, [](const fs::path&) { return true; }, {folder.path() / "nowhere", system});
    folder.write("usr/share/tarvo/games/demo/demo.trv", "scene s.txt\r\nhighscore_file demo.hi\r\n");
    GameState state;
    const DefinitionLoad load = loadGameDefinition(state, game, "demo.trv", installed);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_TRUE(load.warnings.empty()) << load.warnings.front();
    EXPECT_FALSE(fs::exists(game / "demo.hi")) << "written into the system's folder";
    EXPECT_EQ(folder.readAll(installed.sparePath(game / "demo.hi")), "0\r\n");
    bool wrote = false;
    std::string error;
    // Saving takes the same route as loading: 40 replaces the 0 in the spare file, and no score
    // file appears beside the game.
    ASSERT_TRUE(installed.saveRecord(game, game / "demo.hi", 40, &wrote, &error)) << error;
    EXPECT_FALSE(fs::exists(game / "demo.hi"));
    EXPECT_EQ(folder.readAll(installed.sparePath(game / "demo.hi")), "40\r\n");
}

}  // namespace
}  // namespace tarvo
