// Where a game goes between its screens, decided once: the title of this game, and the resets
// for a new game and for a continue.
#pragma once

#include "game/definition.h"
#include "game/game_state.h"

namespace tarvo {

// The title of this game: the movie screen in attract mode when the game names an attract
// movie, else the start screen.
FirstScreen titleScreen(const GameState& game);
// The same, for a hand-over to it: sets the movie mode to attract when the movie screen is
// the title.
FirstScreen enterTitle(GameState& game);

// Key 2 on the title: score 0, lives and continues from the definition, the first scene.
void newGameReset(GameState& game);
// Key 2 on the continue screen: score 0 and fresh lives; the scene and the continues left
// stay, so the same scene is played again.
void continueReset(GameState& game);

}  // namespace tarvo
