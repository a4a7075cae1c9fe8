// The score line, and the ends of a game on the game screen.
#include <string>

#include "game/program.h"
#include "player/frmMain.h"

namespace tarvo {

void frmMain::updateHud() {
    GameState& game = ctx_.game;
    lblScore->setText("Score: " + std::to_string(game.score));
    lblLives->setText("Lives: " + std::to_string(game.lives));
    // A running score that beats the stored high score shows as the high score at once.
    // With an assist the game's record is not at stake: the line says so in its place.
    if (ctx_.assists.any())
        lblHiScore->setText("ASSISTED");
    else
        lblHiScore->setText("Hi: " + std::to_string(game.score > game.hiScore ? game.score : game.hiScore));
    // Below 0 ends the life as 0 does: a game never goes on with negative lives.
    if (game.lives > 0) return;
    if (game.continuesLeft > 0) {
        --game.continuesLeft;
        handOver(ScreenId::Continue);
    }
    endGame();
}

void frmMain::endGame() { handOverToTitle(); }

void frmMain::endOnError(const std::string& text) {
    mediaTimer->setEnabled(false);
    ctx_.platform.messageBox(text, kProgramName);
    endGame();
}

}  // namespace tarvo
