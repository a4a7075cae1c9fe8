// The game definition file (*.trv): reading it into GameState and choosing the first screen.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/game_state.h"

namespace tarvo {

enum class FirstScreen { Movie, Start };

struct DefinitionLoad {
    bool ok = false;            // false: GameState is untouched and the game does not start
    std::string error;          // when !ok: names the file, the line number and the line
    std::vector<std::string> warnings;  // the game starts, but the user should be told (e.g. a
                                        // refused high-score name)
    FirstScreen first = FirstScreen::Start;
};

// Reads folder/fileName, applies it to game (the reset, the values, the first scene, credits
// 0, movieMode Attract when an attract movie is named), creates missing high-score files and
// says which screen opens first. Reads the whole file before changing anything.
DefinitionLoad loadGameDefinition(GameState& game, const std::filesystem::path& folder,
                                  const std::string& fileName);

}  // namespace tarvo
