// The player's side of its spare decoder (mpv_spare.h): the hint, and the seek that shows the
// primed frame by taking the spare's handle.
#include <mpv/client.h>

#include <chrono>

#include "platform/qt/mpv_player.h"
#include "platform/qt/mpv_setup.h"
#include "platform/qt/mpv_spare.h"

namespace tarvo::qt {

void MpvPlayer::hintSeekTargets(const std::vector<double>& seconds) {
    if (!options_.primeSlowSeeks || videoOutput_ == "null" || !mpv_ || !video_) return;
    if (!spare_ && seconds.empty()) return;
    if (!spare_) spare_ = std::make_unique<MpvSpare>(*video_, area_, options_);
    spare_->hint(file_, seconds);
}

void MpvPlayer::settleSpare() { spare_->settle(); }

void MpvPlayer::takeSpare(double seconds) {
    pollEvents();  // what the old handle said is dealt with under its state
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    unobserve();
    spare_->showIn(mpv_, entryId_, [this, seconds, serial = urlSerial_] {
        if (serial != urlSerial_) return;
        applyPause();  // as the player stands: the pause of the screen or of the game
        // A seek sent meanwhile reads its own target until mpv has restarted there.
        if (seeksInFlight_ == 0 && seekTarget_ == seconds) {
            seekTarget_.reset();
            refresh_ = true;
        }
        pollEvents();
    });
    // A screen waiting without processing events (a "play" segment) reads the player, and so
    // ends the hand-over, once it is due.
    wakeWaitsBy(spare_->handOverDueMs());
    mpv_set_property_string(mpv_, "volume", std::to_string(volume_).c_str());
    mpv_set_wakeup_callback(mpv_, &MpvPlayer::wakeUp, this);
    observe();
    // Until playback goes on from it, the position reads the target, as after a seek.
    seekTarget_ = seconds;
    seeksInFlight_ = 0;
    seekBegun_ = false;
    seekSentMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    timePos_ = seconds;
    eof_ = false;
    hasVideo_ = readTracks(mpv_).video;
    endSent_.reset();  // the primed handle plays to no end of its own (MpvSpare::prime)
}

}  // namespace tarvo::qt
