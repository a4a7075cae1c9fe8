// The assists: ways to play a game that the player chooses, each off by default. They change
// how the screens wait and what counts as input, never the rules of a script: with none on,
// every game plays exactly as it is written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "game/game_state.h"

namespace tarvo {

struct Assists {
    double slow = 1;                    // slow=N: windows play at 1/N speed (1.5, 2 or 3)
    std::optional<double> waitSeconds;  // wait=S: a window's end waits S seconds for a move
    bool waitForever = false;           // wait=forever
    bool oneButton = false;             // one-button: any move in a window is the right one
    bool showMoves = false;             // show-moves: the right move shown and sounded
    bool infiniteLives = false;         // infinite-lives: the last life is never taken
    bool watch = false;                 // watch: the game plays itself

    // Whether any assist is on: the game's high score is then not written.
    bool any() const {
        return slow != 1 || waitSeconds || waitForever || oneButton || showMoves || infiniteLives || watch;
    }
    bool waits() const { return waitForever || (waitSeconds && *waitSeconds > 0); }
    friend bool operator==(const Assists&, const Assists&) = default;
};

// The speeds that slow= takes.
inline constexpr double kSlowFactors[] = {1.5, 2, 3};
// How long before a window opens the slower play starts, in the video's seconds.
inline constexpr double kSlowLeadSeconds = 0.5;
// The longest wait=SECONDS takes; longer is "forever".
inline constexpr double kMostWaitSeconds = 3600;

// Reads a comma-separated list: "slow=2,show-moves,wait=5". "" and "none" are no assists.
// nullopt with *error set (one sentence) for a word it does not know or a value out of range.
std::optional<Assists> parseAssists(const std::string& list, std::string* error);
// The list that parseAssists reads back to the same assists; "" for none.
std::string formatAssists(const Assists& assists);

// The file in the folder scores that keeps the best score of the game in gameFolder played with
// assists: one a game, named after the game's high-score file and told apart by its full path.
std::filesystem::path assistedBestFile(const std::filesystem::path& scores, const GameState& game);

}  // namespace tarvo
