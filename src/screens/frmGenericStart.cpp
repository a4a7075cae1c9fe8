/*
 * Shows the game's name and credits and polls the keys until the player starts or leaves.
 * Form_Load fills the labels and reads the high score before pollKeys shows the window, then stays
 * in the poll loop until the screen closes.
 */
#include "screens/frmGenericStart.h"

#include "game/high_score.h"
#include "screens/key_screen.h"

namespace tarvo {

using platform::Rect;

frmGenericStart::frmGenericStart(Context& context) :
    Screen(context), window_(context.platform.createWindow("frmGenericStart")) {
    window_->setInnerSize(6675, 5265);  // as the client area, so no control hides under a title bar
    window_->setBackground(platform::kBlack);
    window_->setBorderStyle(platform::BorderStyle::Sizable);
    // Closing the window by hand only sets the flag; no successor is named, so run returns None.
    window_->onClose([this] { screenClosed_ = kTrue; });

    lblTitle_ = window_->addLabel("lblTitle", Rect{480, 480, 5655, 4335});
    lblTitle_->setAlignment(platform::Alignment::Center);
    lblTitle_->setFont(platform::Font{"Courier", 15, false});

    lblCredits_ = window_->addLabel("lblCredits", Rect{480, 0, 5655, 375});
    styleCreditLabel(*lblCredits_);
}

frmGenericStart::~frmGenericStart() = default;

void frmGenericStart::Form_Load() {
    GameState& game = ctx_.game;
    lblTitle_->setText(game.gameName);
    readHighScore(game, ctx_.platform.highScores());
    window_->setCaption(game.gameName);
    showCredits(*lblCredits_, game.credits);
    lblCredits_->setVisible(true);
    pollKeys();
}

void frmGenericStart::pollKeys() {
    window_->show();
    window_->repaint();
    // Here the start resets for a new game, where the continue screen calls continueReset. launch
    // and escape throw out of the pass, and runPollLoop catches that and ends the loop.
    KeyPoll poll(ctx_.platform, ctx_.game, *lblCredits_,
                 KeyActions{
                     .prepareStart = [this] { newGameReset(ctx_.game); },
                     .launch = [this] { handOver(ScreenId::Game); },
                     .escape = [this] { handOver(ScreenId::MainMenu); },
                     .assists = &ctx_.assists,
                     .watchStarted = &ctx_.watchStarted,
                 });
    runPollLoop(screenClosed_, [&poll] { poll.pass(); });
}

}  // namespace tarvo
