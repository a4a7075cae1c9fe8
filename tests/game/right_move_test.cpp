// The right move of an event: a best way through the scene by the scene walk itself, and the
// best move of the event alone when the search does not fit; the assists' list.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "game/assists.h"
#include "game/right_move.h"
#include "game/scene_script.h"

namespace tarvo {
namespace {

SceneScript scriptOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return parseSceneScript(lines);
}

// The first event's window is 1 to 2 s in every case.
// A trap: Button 1 scores 1000 and costs a life, Up scores 10, a miss costs a life.
const char* const kTrap =
    "endtime 10\nevent 1 2\nif_entry 1\nscoremod 1000\nlifemod -1\nend_entry\nif_entry U\nscoremod 10\nend_entry\n"
    "if_miss\nlifemod -1\nend_entry\nend_event\n";
// Two buttons score, one more than the other; none costs nothing.
const char* const kMoreScore =
    "endtime 10\nevent 1 2\nif_entry 1\nscoremod 5\nend_entry\nif_entry 2\nscoremod 50\nend_entry\nend_event\n";
// A button costs a life, no press costs nothing: no input is the right move.
const char* const kNoInput = "endtime 10\nevent 1 2\nif_entry 1\nlifemod -1\nend_entry\nend_event\n";
// A loop that only Right leaves: every other input sends the video back before the window.
const char* const kLoop =
    "endtime 10\nevent 1 2\nif_entry R\nend_entry\nif_miss\njump 0.5\nend_entry\nend_event\n";
// Left scores at once, but only Right jumps past a later window that no move passes and that
// takes the last life.
const char* const kLater =
    "endtime 10\nevent 1 2\nif_entry L\nscoremod 100\nend_entry\nif_entry R\njump 5\nend_entry\nend_event\n"
    "event 3 4\nif_miss\nlifemod -1\nend_entry\nend_event\nevent 6 7\nend_event\n";
// Button 1 jumps near the scene's end: the same game, ended sooner.
const char* const kSooner = "endtime 20\nevent 1 2\nif_entry 1\njump 15\nend_entry\nend_event\n";

struct MoveCase {
    const char* name;
    const char* script;
    int lives;
    bool keepLastLife;
    int budget;
    std::string move;
    bool searched;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class RightMoveCases : public ::testing::TestWithParam<MoveCase> {};

TEST_P(RightMoveCases, DecidesTheFirstEventBeforeItsWindow) {
    const MoveCase& c = GetParam();
    const SceneScript script = scriptOf(c.script);
    ASSERT_TRUE(script.errors.empty());
    RightMoves moves(script.lines, script.sceneStart, script.sceneEnd, c.keepLastLife, c.budget);
    const RightMove move = moves.decide(0, c.lives);
    EXPECT_EQ(move.code, c.move);
    EXPECT_EQ(move.searched, c.searched);
    if (c.searched) {
        EXPECT_EQ(move.outcome.end, MoveOutcome::End::Goes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, RightMoveCases,
    ::testing::Values(MoveCase{"LivesBeforeScore", kTrap, 3, false, kMoveSearchBudget, "U", true},
                      MoveCase{"TheHigherScore", kMoreScore, 3, false, kMoveSearchBudget, "2", true},
                      MoveCase{"NoInputWhenNoneDoesBetter", kNoInput, 3, false, kMoveSearchBudget, "", true},
                      MoveCase{"TheOneWayOutOfALoop", kLoop, 3, false, kMoveSearchBudget, "R", true},
                      MoveCase{"ALaterEventDecides", kLater, 1, false, kMoveSearchBudget, "R", true},
                      // With no life the last, the later window costs nothing: the score decides.
                      MoveCase{"InfiniteLivesLetTheScoreDecide", kLater, 1, true, kMoveSearchBudget, "L", true},
                      MoveCase{"TheEarliestEnd", kSooner, 3, false, kMoveSearchBudget, "1", true},
                      // A search that does not fit: the event alone, where Left scores.
                      MoveCase{"TheEventAloneWhenOutOfTime", kLater, 1, false, 3, "L", false},
                      MoveCase{"TheEventAloneLeavesTheLoop", kLoop, 3, false, 1, "R", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RightMoves, ASceneWithoutEventsOrPastItsLastOneHasNone) {
    const SceneScript script = scriptOf(kLater);
    RightMoves moves(script.lines, 0, script.sceneEnd, false);
    EXPECT_EQ(moves.decide(8, 3).code, "");
    // What was searched for the first event serves the later ones without a new search.
    EXPECT_EQ(moves.decide(0, 1).code, "R");
    const auto walked = moves.walks();
    EXPECT_EQ(moves.decide(5, 1).code, "");
    EXPECT_EQ(moves.walks(), walked);
}

TEST(Assists, ListsReadBackAndWrongWordsAreNamed) {
    const std::vector<std::pair<std::string, std::string>> good = {
        {"", ""},
        {"none", ""},
        {"slow=2,show-moves", "slow=2,show-moves"},
        {" Slow=1.5 , WAIT=forever,one-button", "slow=1.5,wait=forever,one-button"},
        {"wait=2.5,infinite-lives,watch", "wait=2.5,infinite-lives,watch"},
        {"slow=3,slow=2", "slow=2"},
    };
    for (const auto& [list, formatted] : good) {
        SCOPED_TRACE(list);
        std::string error;
        const auto assists = parseAssists(list, &error);
        ASSERT_TRUE(assists) << error;
        EXPECT_EQ(formatAssists(*assists), formatted);
        EXPECT_EQ(assists->any(), !formatted.empty());
    }
    for (const std::string list : {"slow=4", "slow", "wait=0", "wait=-1", "wait=soon", "fast", "watch=1", "one-button,x"}) {
        SCOPED_TRACE(list);
        std::string error;
        EXPECT_FALSE(parseAssists(list, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(Assists, EachGameKeepsItsAssistedBestInAFileOfItsOwn) {
    GameState a, b;
    a.highScorePath = "/games/one/hi.txt";
    b.highScorePath = "/games/two/hi.txt";
    const auto fileA = assistedBestFile("/data/assisted", a);
    EXPECT_EQ(fileA.parent_path(), "/data/assisted");
    EXPECT_EQ(fileA, assistedBestFile("/data/assisted", a));
    EXPECT_NE(fileA, assistedBestFile("/data/assisted", b));
}

}  // namespace
}  // namespace tarvo
