/*
 * Counts down on a timer while polling the keys, and leaves by whichever comes first. A start key
 * resets for a continue and opens the game screen, escape opens the main menu, and a countdown
 * below zero goes to the title. Each way out is a hand-over, thrown from a poll pass or from the
 * timer's handler.
 */
#include "screens/frmGenericContinue.h"

#include <string>

#include "game/high_score.h"
#include "screens/key_screen.h"

namespace tarvo {

using platform::Rect;

frmGenericContinue::frmGenericContinue(Context& context) :
    Screen(context), window_(context.platform.createWindow("frmGenericContinue")) {
    window_->setInnerSize(6705, 5295);  // as the client area, so no control hides under a title bar
    window_->setBackground(platform::kBlack);
    window_->setBorderStyle(platform::BorderStyle::FixedSingle);
    window_->setCaption("Continue?");
    window_->onClose([this] { screenClosed_ = kTrue; });

    lblCredits_ = window_->addLabel("lblCredits", Rect{480, 0, 5655, 375});
    styleCreditLabel(*lblCredits_);

    lblContinueBlock_ = window_->addLabel("lblContinueBlock", Rect{480, 360, 5655, 4455});
    lblContinueBlock_->setAlignment(platform::Alignment::Center);
    lblContinueBlock_->setColors(platform::kYellow, platform::kBlack);

    timerContinue_ = window_->addTimer("timerContinue", 1000, true);
    // The tick that ends the countdown throws a hand-over from showCountdown, so the handler is
    // guarded to keep it out of the event processing.
    timerContinue_->onTimer(guarded([this] { timerContinue_Timer(); }));
}

frmGenericContinue::~frmGenericContinue() = default;

void frmGenericContinue::Form_Load() {
    GameState& game = ctx_.game;
    // Set before showCountdown, which would leave the screen at once on a negative value.
    countdown_ = 10;
    showCountdown();
    timerContinue_->setEnabled(true);
    readHighScore(game, ctx_.platform.highScores());
    window_->setCaption(game.gameName);
    showCredits(*lblCredits_, game.credits);
    lblCredits_->setVisible(true);
    pollKeys();
}

void frmGenericContinue::timerContinue_Timer() {
    countdown_ = static_cast<std::int16_t>(countdown_ - 1);
    showCountdown();
}

// Zero is still shown for a full second. From 10, the tenth tick shows 0 and the eleventh makes -1
// and hands over, about eleven seconds after the start.
void frmGenericContinue::showCountdown() {
    if (countdown_ >= 0) {
        lblContinueBlock_->setFontSize(20);
        lblContinueBlock_->setText("\r\n\r\n\r\nContinue?\r\n" + std::to_string(countdown_));
        return;
    }
    // The game is over: back to the title loop of the game.
    handOverToTitle();
}

void frmGenericContinue::pollKeys() {
    window_->show();
    window_->repaint();
    // A continue keeps the scene position and continuesLeft: the same scene is played again.
    KeyPoll poll(ctx_.platform, ctx_.game, *lblCredits_,
                 KeyActions{
                     .prepareStart = [this] { continueReset(ctx_.game); },
                     .launch = [this] { handOver(ScreenId::Game); },
                     .escape =
                         [this] {
                             window_->hide();
                             handOver(ScreenId::MainMenu);
                         },
                     .assists = &ctx_.assists,
                     .watchStarted = &ctx_.watchStarted,
                     .newGame = false,
                 });
    // The pass holds poll by reference; that holds because runPollLoop returns before poll goes
    // out of scope.
    runPollLoop(screenClosed_, [&poll] { poll.pass(); });
}

}  // namespace tarvo
