// The game definition file (*.trv): reading it into GameState and choosing the first screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/game_state.h"
#include "game/high_score.h"

namespace tarvo {

enum class FirstScreen { Movie, Start };

struct DefinitionLoad {
    bool ok = false;            // false: GameState is untouched and the game does not start
    std::string error;          // when !ok: names the file, the line number and the line
    std::vector<std::string> warnings;  // the game starts, but the user should be told (e.g. a
                                        // refused high-score name)
    FirstScreen first = FirstScreen::Start;
};

// The keywords of a definition file that have an effect.
enum class DefinitionKey {
    Lives, Continues, AttractFile, EndingFile, CreditsFile, HighScoreFile,
    Author, GameName, Version, Scene, SceneRand
};

// One line that has an effect, with its values converted. Which members hold a value depends
// on the keyword: text for file names, "author" and "game_name"; start and end for the movie
// positions, start for "version"; whole for "lives" and "continues", whole and whole2 for
// "scene_rand".
struct DefinitionEntry {
    DefinitionKey key = DefinitionKey::Lives;
    int lineNumber = 0;  // 1-based
    std::string text;    // a refused "highscore_file" name leaves this "": no high-score file
    double start = 0;
    double end = 0;
    std::int16_t whole = 0;
    std::int16_t whole2 = 0;
};

// A line that is wrong (an error) or that is taken with a change (a warning).
struct DefinitionIssue {
    int lineNumber = 0;
    std::string line;
    std::string reason;
};

struct DefinitionParse {
    std::vector<DefinitionEntry> entries;  // in file order
    std::vector<DefinitionIssue> errors;
    std::vector<DefinitionIssue> warnings;
};

// Reads the lines of a definition file without applying them, so that a checker can report
// on a file without loading it. A value that a keyword needs and that is missing, no number,
// or a whole number outside 16 bits is an error. A "highscore_file" name that is absolute or
// climbs out of the folder is a warning; its entry then names no file. "author" and
// "game_name" take the line after the keyword and one blank; blanks before the keyword are
// skipped first.
DefinitionParse parseGameDefinition(const std::vector<std::string>& lines);

// 'demo.trv line 3: "lives = 5": "=5" is not a whole number'
std::string describeIssue(const std::string& fileName, const DefinitionIssue& issue);

// Reads folder/fileName, applies it to game (the reset, the values, the first scene, credits
// 0, movieMode Attract when an attract movie is named), creates missing high-score files in
// store and says which screen opens first. Reads the whole file before changing anything: on
// an error (the first bad line, and how many more there are) game is left as it was. A
// high-score name that leads outside the folder through a link on the disk is refused like one
// that does so by its text; a high-score file that cannot be created gives a warning; the game
// still plays.
DefinitionLoad loadGameDefinition(GameState& game, const std::filesystem::path& folder,
                                  const std::string& fileName,
                                  HighScoreStore& store = fileHighScores());

// The loading warnings as one message: the first ten, one a line, and how many there are in all
// when there are more, so that a game with thousands of bad lines gives one box, not thousands.
std::string warningsText(const std::vector<std::string>& warnings);

// Why a "highscore_file" name is refused: it leads outside the game's folder, by its text or
// through a link on the disk.
std::string leadsOutsideReason(const std::string& name);

}  // namespace tarvo
