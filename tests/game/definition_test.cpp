/*
 * Writes small definition files into a temporary folder, loads them into a GameState and checks
 * the state, the returned DefinitionLoad and the files left on the disk. Most tests go through the
 * fixture's load(), which writes the text and then calls loadGameDefinition on the same folder;
 * tests that need another folder, a missing file or a differently spelled name call the loader
 * themselves. The GameState lives for a whole test, so a second load starts from what the first
 * one left, and several tests depend on that. A bad value fails the load and leaves the state as
 * it was, while a problem with a high-score file gives a warning and the load still succeeds. The
 * last test runs parseGameDefinition alone, on lines in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/definition.h"
#include "support/temp_folder.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// GoogleTest constructs a new fixture for each test, so folder and state carry over between loads
// inside one test but not from test to test.
class Definition : public ::testing::Test {
protected:
    // Passes the text on unchanged, so each case picks its own line ends. Repeated calls with the
    // default name write demo.trv again, and the tests count on the new text replacing the old.
    DefinitionLoad load(const std::string& text, const std::string& name = "demo.trv") {
        folder.write(name, text);
        return loadGameDefinition(game, folder.path(), name);
    }
    TempFolder folder;
    GameState game;
};

TEST_F(Definition, LoadsTheExampleGame) {
    // CR LF ends the lines here and a plain LF in the next test; with both, no CR may stick to a
    // value.
    const auto result = load(
        "game_name Harbor Run\r\n"
        "author J. Doe\r\n"
        "version 1.2\r\n"
        "lives 5\r\n"
        "continues 2\r\n"
        "attract_file harbor.avi 0 42.5\r\n"
        "ending_file harbor.avi 600 655\r\n"
        "highscore_file harbor.hi\r\n"
        "; scenes in playing order\r\n"
        "scene pier.txt\r\n"
        "scene docks.txt\r\n");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.warnings.empty());
    // An attract movie is named, so the game opens with it; the tests below without one expect
    // FirstScreen::Start.
    EXPECT_EQ(result.first, FirstScreen::Movie);
    EXPECT_EQ(game.gameName, "Harbor Run");
    EXPECT_EQ(game.author, "J. Doe");
    EXPECT_EQ(game.gameVersion, 1.2);
    EXPECT_EQ(game.startLives, 5);
    EXPECT_EQ(game.startContinues, 2);
    EXPECT_EQ(game.attractFile, "harbor.avi");
    EXPECT_EQ(game.attractStart, 0);
    EXPECT_EQ(game.attractEnd, 42.5);
    EXPECT_EQ(game.endingFile, "harbor.avi");
    EXPECT_EQ(game.endingStart, 600);
    EXPECT_EQ(game.endingEnd, 655);
    EXPECT_EQ(game.creditsFile, "");
    // The high-score file is stored as a full path, unlike movies and scenes, which keep the name
    // written in the definition.
    EXPECT_EQ(game.highScorePath, (folder.path() / "harbor.hi").string());
    // Loading also writes to the disk: a high-score file that does not exist yet is created with a
    // score of 0.
    EXPECT_EQ(folder.read("harbor.hi"), "0\r\n");
    EXPECT_EQ(game.sceneCount, 2);
    // Scenes count from 1, so index 1 selects sceneFiles[1], the same name that currentScene
    // holds.
    EXPECT_EQ(game.sceneIndex, 1);
    EXPECT_EQ(game.sceneFiles[1], "pier.txt");
    EXPECT_EQ(game.sceneFiles[2], "docks.txt");
    EXPECT_EQ(game.sceneFiles[3], "");
    EXPECT_EQ(game.currentScene, "pier.txt");
    EXPECT_EQ(game.credits, 0);
    EXPECT_EQ(game.movieMode, MovieMode::Attract);
}

TEST_F(Definition, SetsTheRemainingKeywordsInAnyLetterCase) {
    // Letter case is ignored in keywords but kept in values: Roll.avi and First.TXT come back as
    // written.
    const auto result = load(
        "CREDITS_FILE Roll.avi 10.25 20\n"
        "Scene_Rand 3 7\n"
        "LIVES 4\n"
        "Game_Name Upper Case\n"
        "SCENE First.TXT\n");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(game.creditsFile, "Roll.avi");
    EXPECT_EQ(game.creditsStart, 10.25);
    EXPECT_EQ(game.creditsEnd, 20);
    EXPECT_EQ(game.sceneRandFirst, 3);
    EXPECT_EQ(game.sceneRandSecond, 7);
    EXPECT_EQ(game.startLives, 4);
    EXPECT_EQ(game.gameName, "Upper Case");
    EXPECT_EQ(game.currentScene, "First.TXT");
}

TEST_F(Definition, ResetsEverythingTheFileDoesNotSet) {
    // Gives every keyword used in these tests a value, so that a field the second load forgets to
    // reset shows up.
    ASSERT_TRUE(load("game_name First\nauthor A\nversion 2\nlives 7\ncontinues 1\nscene_rand 1 2\n"
                     "attract_file a.avi 1 2\nending_file e.avi 3 4\ncredits_file c.avi 5 6\n"
                     "highscore_file first.hi\nscene one.txt\nscene two.txt\n")
                    .ok);
    // Imitates a game in progress. Two of these fields do belong to the loader: it puts credits
    // back to 0 and sceneIndex to 1.
    game.lives = -2;
    game.continuesLeft = 4;
    game.score = 1234;
    game.hiScore = 999;
    game.credits = 3;
    game.sceneIndex = 2;
    game.useJoystick = kTrue;

    // A definition without a single keyword is still valid; not even a scene is required.
    const auto result = load("; nothing but a comment\n", "second.trv");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.first, FirstScreen::Start);
    // Without a line of their own, lives and continues fall back to 3 and 9999, not to 0.
    EXPECT_EQ(game.startLives, 3);
    EXPECT_EQ(game.startContinues, 9999);
    EXPECT_EQ(game.sceneRandFirst, 0);
    EXPECT_EQ(game.sceneRandSecond, 0);
    EXPECT_EQ(game.gameVersion, 0);
    for (const auto* text : {&game.gameName, &game.author, &game.attractFile, &game.endingFile,
                             &game.creditsFile, &game.highScorePath, &game.currentScene})
        EXPECT_EQ(*text, "");
    // Covers the whole array, slot 0 included, so neither of the two earlier scenes can linger.
    for (const auto& scene : game.sceneFiles) EXPECT_EQ(scene, "");
    EXPECT_EQ(game.sceneCount, 0);
    EXPECT_EQ(game.sceneIndex, 1);
    EXPECT_EQ(game.credits, 0);
    // Untouched by the loader: the running game, the input device, the movie positions and a
    // movie mode that no attract movie replaces.
    EXPECT_EQ(game.lives, -2);
    EXPECT_EQ(game.continuesLeft, 4);
    EXPECT_EQ(game.score, 1234);
    EXPECT_EQ(game.hiScore, 999);
    EXPECT_EQ(game.useJoystick, kTrue);
    // The positions 1 and 6 outlive the file names they belonged to, so code that uses them has to
    // check the name first.
    EXPECT_EQ(game.attractStart, 1);
    EXPECT_EQ(game.creditsEnd, 6);
    EXPECT_EQ(game.movieMode, MovieMode::Attract);
}

TEST_F(Definition, LeavesMovieModeAloneWithoutAnAttractMovie) {
    // Starts from a mode other than Attract, which a load with an attract movie would set. The
    // ending movie in the file changes neither the mode nor the first screen.
    game.movieMode = MovieMode::Ending;
    const auto result = load("ending_file e.avi 1 2\nscene a.txt\n");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.first, FirstScreen::Start);
    EXPECT_EQ(game.movieMode, MovieMode::Ending);
}

TEST_F(Definition, TakesTwentyScenesAtMost) {
    std::string text;
    // Scenes 21 to 25 are dropped without failing the load, and the first twenty are kept, in
    // slots 1 to 20.
    for (int i = 1; i <= 25; ++i) text += "scene s" + std::to_string(i) + ".txt\n";
    text += "scene\n";  // ignored as the lines before it, so it needs no name
    ASSERT_TRUE(load(text).ok);
    EXPECT_EQ(game.sceneCount, 20);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(game.sceneFiles[i], "s" + std::to_string(i) + ".txt");
}

TEST_F(Definition, ReadsLinesInFileOrderAndIgnoresWhatIsNoKeyword) {
    const auto result = load(
        "lives 2\nlives 6\n"
        "   continues 4\n"          // blanks before a keyword are allowed
        "lives=5\n"                 // keyword "lives=5": no keyword
        "\tlives 9\n"               // a tab is no blank: keyword "\tlives"
        "scene list follows\n"      // a comment whose first word is a keyword
        "scene two.txt extra fields here\n"
        "attract_file a.avi 1 2 3 4\n"
        "\n"
        "unknown 1 2 3\n");
    ASSERT_TRUE(result.ok) << result.error;
    // Lines are applied in order, so 6 replaces 2. It also proves that "lives=5" and the line with
    // the tab were skipped, since either would have come later and won.
    EXPECT_EQ(game.startLives, 6);
    EXPECT_EQ(game.startContinues, 4);
    // "scene list follows" counts as a scene named "list"; words after the file name are ignored.
    EXPECT_EQ(game.sceneCount, 2);
    EXPECT_EQ(game.sceneFiles[1], "list");
    EXPECT_EQ(game.sceneFiles[2], "two.txt");
    EXPECT_EQ(game.attractEnd, 2);
}

TEST_F(Definition, RoundsWholeNumbersHalfToEven) {
    // A tie goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Rounding ties
    // away from zero would give 3 and -3 instead. 0.4 is no tie and simply becomes 0.
    ASSERT_TRUE(load("lives 2.5\ncontinues 3.5\nscene_rand -2.5 0.4\n").ok);
    EXPECT_EQ(game.startLives, 2);
    EXPECT_EQ(game.startContinues, 4);
    EXPECT_EQ(game.sceneRandFirst, -2);
    EXPECT_EQ(game.sceneRandSecond, 0);
}

TEST_F(Definition, TakesAuthorAndGameNameByPosition) {
    // Both values are cut from the line as text, starting after the one blank that ends the
    // keyword. Further blanks belong to the value, so "game_name  Spaced" gives " Spaced", and
    // inner blanks, trailing blanks and a loose "=" survive.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"game_name Harbor Run  ", "Harbor Run  "},
        {"game_name  Spaced", " Spaced"},
        {"game_name", ""},
        {"game_name ", ""},
        {"game_name a = b  c", "a = b  c"},
        {"GAME_NAME Loud", "Loud"},
        {"   game_name Indented", "Indented"},  // counted from the keyword, not the line start
        {"game_name \xC3\x89t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
    };
    for (const auto& [line, value] : cases) {
        SCOPED_TRACE(line);
        // The author line has two blanks and then the whole game_name line. Its value must
        // therefore start with one blank and hold that line untouched, although it contains
        // another keyword.
        ASSERT_TRUE(load(line + "\r\nauthor  " + line + "\r\n").ok);
        EXPECT_EQ(game.gameName, value);
        EXPECT_EQ(game.author, " " + line);
    }
    // An empty author is accepted, whereas a number or file name that is missing is an error.
    ASSERT_TRUE(load("author\n").ok);
    EXPECT_EQ(game.author, "");
    ASSERT_TRUE(load("  Author X. Y.\n").ok);
    EXPECT_EQ(game.author, "X. Y.");
}

TEST_F(Definition, RefusesBadValuesNamingTheLineAndKeepsTheGameState) {
    struct Case {
        std::string line;
        std::string reason;
    };
    // The reason quotes the field as it was split: in "lives = 5" the blank after "=" is dropped,
    // which leaves "=5". Keywords are named in lower case even when the file says VERSION. Whole
    // numbers must fit 16 signed bits, and "inf" is refused as a number.
    const std::vector<Case> cases = {
        {"lives = 5", "\"=5\" is not a whole number"},
        {"lives", "\"lives\" needs a whole number"},
        {"continues 40000", "\"40000\" is outside the range -32768 to 32767"},
        {"continues -32769", "\"-32769\" is outside the range -32768 to 32767"},
        {"scene_rand 1", "\"scene_rand\" needs a whole number"},
        {"scene_rand x 1", "\"x\" is not a whole number"},
        {"version 1,5", "\"1,5\" is not a number"},
        {"VERSION", "\"version\" needs a number"},
        {"attract_file", "\"attract_file\" needs a file name"},
        {"ending_file e.avi", "\"ending_file\" needs a start position in seconds"},
        {"credits_file c.avi 0", "\"credits_file\" needs an end position in seconds"},
        {"credits_file c.avi 0 inf", "\"inf\" is not a number"},
        {"highscore_file", "\"highscore_file\" needs a file name"},
        {"scene", "\"scene\" needs a file name"},
    };
    // A good load first, so that a partial update and a reset to defaults would both be visible
    // afterwards.
    ASSERT_TRUE(load("game_name Before\nlives 7\nscene before.txt\nattract_file b.avi 1 2\n").ok);
    // A successful load sets credits to 0, so a 5 that survives shows that no reset ran before the
    // error was found.
    game.credits = 5;
    const GameState before = game;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Good lines stand before and after the bad one. The two before it must not reach the game
        // either, so values can be applied only once the whole file has proved valid.
        const auto result = load("game_name After\nlives 1\n" + c.line + "\r\nscene after.txt\n");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "demo.trv line 3: \"" + c.line + "\": " + c.reason);
        EXPECT_TRUE(game == before) << "the game state must not change";
    }
}

TEST_F(Definition, NamesTheFirstBadLineAndCountsTheOthers) {
    // The first bad line is quoted and the other two are counted, so reading has to go on after an
    // error.
    const auto result = load("lives x\nscene\ncontinues y\n");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error,
              "demo.trv line 1: \"lives x\": \"x\" is not a whole number\n(2 more lines with errors)");
}

TEST_F(Definition, ReportsAFileThatCannotBeRead) {
    game.gameName = "kept";
    // Calls the loader directly, because load() would create the file.
    const auto result = loadGameDefinition(game, folder.path(), "missing.trv");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("missing.trv"), std::string::npos) << result.error;
    EXPECT_EQ(game.gameName, "kept");
}

TEST_F(Definition, FindsTheFileAndTheHighScoreFileWhateverTheirCase) {
    // Neither name has the letter case used to ask for it. The stored path takes the spelling
    // found on the disk, and the backslash in the definition separates folders.
    folder.write("Scores/Harbor.HI", "77\r\n");
    folder.write("HARBOR.TRV", "highscore_file scores\\harbor.hi\nscene A.txt\n");
    const auto result = loadGameDefinition(game, folder.path(), "harbor.trv");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(game.highScorePath, (folder.path() / "Scores" / "Harbor.HI").string());
    EXPECT_EQ(folder.read("Scores/Harbor.HI"), "77\r\n") << "an existing file is not changed";
}

TEST_F(Definition, CreatesEveryNamedHighScoreFileAndKeepsTheLastPath) {
    folder.write("old.hi", " 500 \r\nmore\r\n");
    // Each line is handled by itself: a name that fails or is refused does not stop the later
    // ones, and the last line decides the path.
    const auto result =
        load("highscore_file first.hi\nhighscore_file old.hi\nhighscore_file sub\\second.hi\n"
             "highscore_file \\..\\..\\escape.hi\nhighscore_file last.hi\n");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(folder.read("first.hi"), "0\r\n");
    EXPECT_EQ(folder.read("old.hi"), " 500 \r\nmore\r\n");
    EXPECT_EQ(folder.read("last.hi"), "0\r\n");
    EXPECT_EQ(game.highScorePath, (folder.path() / "last.hi").string());
    // The missing folder "sub" made one creation fail; the refused name made another warning.
    ASSERT_EQ(result.warnings.size(), 2u);
}

TEST_F(Definition, PlaysWithoutAHighScoreFileWhenTheNameLeavesTheFolder) {
    // The game's folder is the subfolder "game", so this file would lie one level above it, where
    // a wrong write can be detected.
    const fs::path outside = folder.path() / "outside.hi";
    fs::create_directory(folder.path() / "game");
    // In "sub\..\..\outside.hi" the first ".." only returns to the game's folder and the second
    // one leaves it, so looking at the start of a name is not enough.
    for (const std::string& name : std::vector<std::string>{"..\\outside.hi", "../outside.hi", outside.string(),
                                   "sub\\..\\..\\outside.hi", "C:\\outside.hi"}) {
        SCOPED_TRACE(name);
        // The accepted ok.hi comes first, so the refused name has to clear a path that was already
        // set.
        folder.write("game/demo.trv", "highscore_file ok.hi\nhighscore_file " + name + "\n");
        const auto result = loadGameDefinition(game, folder.path() / "game", "demo.trv");
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(game.highScorePath, "");
        EXPECT_FALSE(fs::exists(outside));
        ASSERT_EQ(result.warnings.size(), 1u);
        EXPECT_EQ(result.warnings[0], "demo.trv line 2: \"highscore_file " + name + "\": \"" + name +
                                          "\" leads outside the game's folder; the game is played "
                                          "without a high-score file");
    }
}

TEST_F(Definition, WarnsWhenAHighScoreFileCannotBeCreated) {
    const auto result = load("scene a.txt\nhighscore_file nofolder\\game.hi\n");
    ASSERT_TRUE(result.ok) << result.error;
    // The path is kept although creation failed, unlike that of a name that leads outside the
    // folder.
    EXPECT_EQ(game.highScorePath, (folder.path() / "nofolder" / "game.hi").string());
    ASSERT_EQ(result.warnings.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this compares a
    // prefix and leaves the reason in brackets open.
    EXPECT_EQ(result.warnings[0].rfind("demo.trv line 2: \"highscore_file nofolder\\game.hi\": "
                                       "the high-score file cannot be created (",
                                       0),
              0u)
        << result.warnings[0];
}

TEST(ParseGameDefinition, GivesEntriesWithLineNumbersWithoutTouchingFiles) {
    // Of five lines, the comment and the bad version give no entry, which leaves three. Line
    // numbers count every line from 1, comments included.
    const auto parse = parseGameDefinition(
        {"; demo", "lives 4", "highscore_file ../x.hi", "scene a.txt", "version x"});
    ASSERT_EQ(parse.entries.size(), 3u);
    EXPECT_EQ(parse.entries[0].key, DefinitionKey::Lives);
    EXPECT_EQ(parse.entries[0].lineNumber, 2);
    EXPECT_EQ(parse.entries[0].whole, 4);
    EXPECT_EQ(parse.entries[1].key, DefinitionKey::HighScoreFile);
    // The refused name still gives an entry, with an empty text, next to its warning. In the
    // loading test above, such a line clears the path set before it.
    EXPECT_EQ(parse.entries[1].text, "");
    EXPECT_EQ(parse.entries[2].key, DefinitionKey::Scene);
    EXPECT_EQ(parse.entries[2].lineNumber, 4);
    ASSERT_EQ(parse.warnings.size(), 1u);
    EXPECT_EQ(parse.warnings[0].lineNumber, 3);
    ASSERT_EQ(parse.errors.size(), 1u);
    // The parser was given lines only, so the file name is added when the issue is described.
    EXPECT_EQ(describeIssue("x.trv", parse.errors[0]),
              "x.trv line 5: \"version x\": \"x\" is not a number");
}

}  // namespace
}  // namespace tarvo
