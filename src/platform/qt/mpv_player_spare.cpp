// The player's side of its spare decoder (mpv_spare.h): the hints, the seek that shows the
// primed frame by taking the spare's handle, and the opening that shows a parked spare's.
#include <mpv/client.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/media_path.h"
#include "platform/qt/mpv_player.h"
#include "platform/qt/mpv_setup.h"
#include "platform/qt/mpv_spare.h"

namespace tarvo::qt {
namespace {

// The file as setURL hands it to mpv.
std::string mpvFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::absolute(platform::resolveMediaPath(path), ec).lexically_normal().string();
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void MpvPlayer::hintSeekTargets(const std::vector<double>& seconds) {
    hinted_ = seconds;
    rehint();
}

void MpvPlayer::hintNextURL(const std::string& path, double start) {
    if (path.empty() || !std::isfinite(start)) next_.reset();
    else next_ = std::make_unique<SpareTarget>(SpareTarget{mpvFile(path), start, true});
    rehint();
}

void MpvPlayer::rehint() {
    if (!options_.primeSlowSeeks || videoOutput_ == "null" || !mpv_ || !video_) return;
    std::vector<SpareTarget> targets;
    if (!file_.empty())
        for (const double seconds : hinted_) targets.push_back({file_, seconds, false});
    // An opening at the file's start opens without a seek: nothing to prime.
    if (next_ && next_->seconds > 0) targets.push_back(*next_);
    if (!spare_ && targets.empty()) return;
    if (!spare_) spare_ = std::make_unique<MpvSpare>(*video_, area_, options_);
    spare_->hint(targets);
}

void MpvPlayer::settleSpare() { spare_->settle(); }

void MpvPlayer::takeSpare(double seconds) {
    if (spare_->takeShownStart(file_, seconds)) {
        // The screen's seek to the start it opened at, the primed frame: the handle stands there
        // unless it has played on since.
        double position = -1;
        mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &position);
        const double frame = frameSeconds_ > 0 ? frameSeconds_ : 0.04;
        if (seeksInFlight_ == 0 && !seekTarget_ && position > seconds - frame / 2 && position < seconds + frame * 1.5) {
            timePos_ = seconds;  // the next read gives the target, as after a seek
            return;
        }
        sendSeek(seconds);
        return;
    }
    pollEvents();  // what the old handle said is dealt with under its state
    // That may hold the old handle on its last frame before the hold point again: the seek
    // leaves it, as it does any hold.
    hold_.restart();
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
    seekSentMs_ = nowMs();
    timePos_ = seconds;
    eof_ = false;
    hasVideo_ = readTracks(mpv_).video;
    endSent_.reset();  // the primed handle plays to no end of its own (MpvSpare::prime)
}

// The opening reads as any opening does: "Connecting..." until the primed frame has been on the
// screen for the hand-over's wait, then open at the start, a position set meanwhile applied.
bool MpvPlayer::openPrimed(const std::string& file, std::optional<double> start) {
    if (!start || !options_.primeSlowSeeks || videoOutput_ == "null" || !video_) {
        MpvSpare::dropParked();
        return false;
    }
    std::unique_ptr<MpvSpare> primed = MpvSpare::takeParked(file, *start, *video_);
    if (!primed) return false;
    // The checks that the opening hook makes of every file: a picture, none beyond 4K. A file
    // that fails them is opened as always, and fails there.
    if (refusedPicture(primed->handle())) return false;
    if (spare_) primed->takeWindowsOf(*spare_);
    spare_ = std::move(primed);
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    unobserve();
    spare_->showIn(mpv_, entryId_, [this, at = *start, serial = urlSerial_] {
        if (serial != urlSerial_) return;
        if (state_ == State::Connecting) {
            loaded_ = true;
            hasVideo_ = readTracks(mpv_).video;
            // Opened where a position set meanwhile would take it: no seek is needed there.
            if (pendingSeek_ && std::abs(*pendingSeek_ - at) < 1e-9) pendingSeek_.reset();
            opened();
            pictureShown_ = primedPicture_ = true;
            checkVideoOutput();
        }
        applyPause();
        pollEvents();
    });
    spare_->holdStill();  // what the handle before played stops at once
    // A screen that waits for the opening without processing events reads the player, and so
    // ends the hand-over, once it is due.
    wakeWaitsBy(spare_->handOverDueMs());
    mpv_set_property_string(mpv_, "volume", std::to_string(volume_).c_str());
    mpv_set_wakeup_callback(mpv_, &MpvPlayer::wakeUp, this);
    observe();
    entryStarted_ = true;  // its end of file is this URL's
    return true;
}

}  // namespace tarvo::qt
