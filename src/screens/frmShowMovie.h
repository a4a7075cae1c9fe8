// The movie screen: the attract movie (the title loop with the credit, start and return keys),
// the ending movie and the credits movie. Ending, credits and attract follow one another on one
// open screen; only attract mode reads keys.
#pragma once

#include <memory>
#include <string>

#include "runtime/screen.h"

namespace tarvo {

// How long the opening waits for the player to take a new movie before going on without it.
inline constexpr int kMovieConnectWaitMs = 3000;

class frmShowMovie : public Screen {
public:
    explicit frmShowMovie(Context& context);
    ~frmShowMovie() override;

protected:
    void Form_Load() override;
    platform::Window& window() override { return *window_; }

private:
    // The opening for the current movieMode without its key loop: the high-score read, the
    // label and caption, the movie set and moved to its start.
    void loadMovie();
    void Form_Activate();
    void timerMovie_Timer();
    // The movie shown is over, or could not be played: on to the next one.
    void movieOver();
    void changeMode(MovieMode mode);
    void saveScore();
    // With assists on: the score kept as the game's assisted best, in the user's data folder.
    void saveAssistedBest();
    bool isAttract() const;
    // False when the player reports that the file cannot be opened.
    bool waitForConnecting();
    void pollKeys();

    std::unique_ptr<platform::Window> window_;
    platform::MediaPlayer* mediaMovie_ = nullptr;
    platform::Label* lblCredits_ = nullptr;
    platform::Timer* timerMovie_ = nullptr;
    Bool16 screenClosed_ = kFalse;
    // Ends the wait of ending and credits mode: the screen has closed or entered attract mode,
    // whose key loop must start outside the tick that entered it.
    Bool16 waitOver_ = kFalse;
    std::string moviePath_;
    double movieStart_ = 0;
    double movieEnd_ = 0;
};

}  // namespace tarvo
