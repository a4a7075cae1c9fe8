#include "screens/frmShowMovie.h"

#include <filesystem>
#include <system_error>

#include "game/assists.h"
#include "game/high_score.h"
#include "game/program.h"
#include "game/text_file.h"
#include "screens/key_screen.h"
#include "system/files.h"

namespace tarvo {

using platform::Rect;

frmShowMovie::frmShowMovie(Context& context) :
    Screen(context), window_(context.platform.createWindow("frmShowMovie")) {
    window_->setInnerSize(6705, 5295);  // as the client area, so no control hides under a title bar
    window_->setBackground(platform::kBlack);
    window_->setBorderStyle(platform::BorderStyle::FixedSingle);
    window_->onClose([this] {
        screenClosed_ = kTrue;
        waitOver_ = kTrue;
    });

    // Between the credit line and the bottom label, so that the whole picture shows.
    mediaMovie_ = window_->addMediaPlayer("mediaMovie", Rect{600, 375, 5655, 4545});
    lblCredits_ = window_->addLabel("lblCredits", Rect{600, 0, 5655, 375});
    styleCreditLabel(*lblCredits_);
    platform::Label* label1 = window_->addLabel("Label1", Rect{0, 4920, 6375, 375});
    label1->setColors(platform::kDefaultColor, platform::kBlack);
    label1->setText("Label1");

    timerMovie_ = window_->addTimer("timerMovie", 1, false);
    timerMovie_->onTimer(guarded([this] { timerMovie_Timer(); }));
}

frmShowMovie::~frmShowMovie() = default;

void frmShowMovie::Form_Load() {
    loadMovie();
    window_->show();
    Form_Activate();
    // Ending and credits read no keys: ticks run until the screen closes or reaches attract.
    while (!isAttract() && screenClosed_ == kFalse) {
        waitOver_ = kFalse;
        waitUntilClosed(waitOver_);
    }
    if (screenClosed_ == kFalse) pollKeys();
}

void frmShowMovie::Form_Activate() { timerMovie_->setEnabled(true); }

bool frmShowMovie::isAttract() const {
    return ctx_.game.movieMode != MovieMode::Ending && ctx_.game.movieMode != MovieMode::Credits;
}

void frmShowMovie::loadMovie() {
    GameState& game = ctx_.game;
    readHighScore(game, ctx_.platform.highScores());
    showCredits(*lblCredits_, game.credits);
    window_->setCaption(game.gameName);

    const std::string* file = nullptr;
    switch (game.movieMode) {
        case MovieMode::Ending:
            file = &game.endingFile;
            movieStart_ = game.endingStart;
            movieEnd_ = game.endingEnd;
            break;
        case MovieMode::Credits:
            file = &game.creditsFile;
            movieStart_ = game.creditsStart;
            movieEnd_ = game.creditsEnd;
            break;
        case MovieMode::Attract:
        case MovieMode::None:
            // A game with an ending or credits movie but none for attract: its title loop is
            // the start screen, as everywhere else.
            if (titleScreen(game) == FirstScreen::Start) handOver(ScreenId::Start);
            lblCredits_->setVisible(true);
            file = &game.attractFile;
            movieStart_ = game.attractStart;
            movieEnd_ = game.attractEnd;
            break;
    }
    if (file->empty()) {  // an ending or credits movie that is not named is over at once
        movieOver();
        return;
    }

    moviePath_ = files::textOf(resolveGamePath(ctx_.folder, *file));
    mediaMovie_->setStartPosition(movieStart_);  // nothing from before the movie's start shows
    mediaMovie_->setURL(moviePath_);
    showCaptions(*mediaMovie_, moviePath_);
    if (!waitForConnecting()) {
        ctx_.platform.messageBox("Cannot play the movie " + moviePath_ + ": " +
                                     mediaMovie_->errorText(), kProgramName);
        movieOver();
        return;
    }
    mediaMovie_->setCurrentPosition(movieStart_);
    mediaMovie_->setHoldPoint(movieEnd_);  // the next movie or the loop's start comes first
}

bool frmShowMovie::waitForConnecting() {
    // Processes no events, so no tick sees the movie before its start position is set.
    const std::int64_t deadline = ctx_.platform.nowMs() + kMovieConnectWaitMs;
    for (;;) {
        if (mediaMovie_->status() == platform::kStatusConnecting) return true;
        if (mediaMovie_->hasFailed()) return false;
        if (ctx_.platform.nowMs() >= deadline) return true;  // go on; the ticks watch the player
        ctx_.platform.pauseMs(1);
    }
}

void frmShowMovie::timerMovie_Timer() {
    if (mediaMovie_->status() == platform::kStatusConnecting) return;
    if (mediaMovie_->hasFailed()) {
        ctx_.platform.messageBox("Cannot play the movie " + moviePath_ + ": " +
                                     mediaMovie_->errorText(), kProgramName);
        movieOver();
        return;
    }
    // The end of the file counts as the end too: an end position past it would otherwise hold
    // the ending, which reads no keys, on its last frame for good, its high score unsaved.
    if (!platform::stretchIsOver(*mediaMovie_, movieEnd_)) return;
    if (isAttract()) {
        mediaMovie_->setCurrentPosition(movieStart_);  // the title loop plays over and over
        return;
    }
    movieOver();
}

void frmShowMovie::movieOver() {
    GameState& game = ctx_.game;
    switch (game.movieMode) {
        case MovieMode::Ending:
            // The game screen has closed long before: only one screen is open at a time.
            saveScore();
            changeMode(game.creditsFile.empty() ? MovieMode::Attract : MovieMode::Credits);
            break;
        case MovieMode::Credits:
            changeMode(MovieMode::Attract);
            break;
        case MovieMode::Attract:
        case MovieMode::None:
            handOver(ScreenId::Start);  // an attract movie that cannot be played
    }
    loadMovie();
    if (isAttract()) waitOver_ = kTrue;
}

void frmShowMovie::changeMode(MovieMode mode) {
    ctx_.game.movieMode = mode;
    ctx_.notify(ScreenOpened{ScreenId::Movie, mode, {}});
}

void frmShowMovie::saveAssistedBest() {
    if (ctx_.assistedScores.empty() || ctx_.game.highScorePath.empty()) return;
    GameState game = ctx_.game;
    const std::filesystem::path file = assistedBestFile(ctx_.assistedScores, game);
    game.highScorePath = file.string();
    std::error_code ec;
    std::filesystem::create_directories(ctx_.assistedScores, ec);  // a store that cannot say why
    std::string error;
    HighScoreStore& store = ctx_.platform.highScores();
    if (createHighScoreFile(ctx_.assistedScores, file, &error, store)) {
        readHighScore(game, store);
        if (saveHighScore(game, ctx_.assistedScores, &error, nullptr, store)) return;
    }
    // Not worth a box in the middle of the ending: the author's line says so.
    ctx_.platform.authorReport("the assisted best score is not kept: " + error);
}

void frmShowMovie::saveScore() {
    const GameState& game = ctx_.game;
    bool wrote = false;
    std::string error;
    if (ctx_.assists.any()) {
        saveAssistedBest();  // the game's own record is for games played without help
        return;
    }
    if (!saveHighScore(game, ctx_.folder, &error, &wrote, ctx_.platform.highScores())) {
        ctx_.platform.messageBox("The high score could not be saved: " + error, kProgramName);
        return;
    }
    if (wrote) {
        ctx_.notify(HighScoreSaved{game.highScorePath, game.score});
    }
}

void frmShowMovie::pollKeys() {
    if (!isAttract()) return;
    window_->show();
    window_->repaint();
    KeyPoll poll(ctx_.platform, ctx_.game, *lblCredits_,
                 KeyActions{
                     .prepareStart = [this] { newGameReset(ctx_.game); },
                     .launch =
                         [this] {
                             mediaMovie_->setCurrentPosition(0);
                             mediaMovie_->stop();
                             handOver(ScreenId::Game);
                         },
                     .escape =
                         [this] {
                             window_->hide();
                             handOver(ScreenId::MainMenu);
                         },
                     .assists = &ctx_.assists,
                     .watchStarted = &ctx_.watchStarted,
                 });
    runPollLoop(screenClosed_, [&poll] { poll.pass(); });
}

}  // namespace tarvo
