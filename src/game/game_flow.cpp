/*
 * Picks the title screen by whether an attract movie is named, and refills the running counters
 * from the start values of the loaded definition.
 */
#include "game/game_flow.h"

namespace tarvo {

FirstScreen titleScreen(const GameState& game) {
    return game.attractFile.empty() ? FirstScreen::Start : FirstScreen::Movie;
}

FirstScreen enterTitle(GameState& game) {
    const FirstScreen title = titleScreen(game);
    if (title == FirstScreen::Movie) game.movieMode = MovieMode::Attract;
    return title;
}

void newGameReset(GameState& game) {
    game.score = 0;
    game.lives = game.startLives;
    game.continuesLeft = game.startContinues;
    game.sceneIndex = 1;
    // Scene slots count from 1, so sceneIndex 1 goes with slot 1.
    game.currentScene = game.sceneFiles[1];
}

void continueReset(GameState& game) {
    game.score = 0;
    game.lives = game.startLives;
}

}  // namespace tarvo
