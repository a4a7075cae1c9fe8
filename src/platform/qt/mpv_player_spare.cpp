// The player's side of its spare decoder (mpv_spare.h): the hints, the seek that shows the
// primed frame by taking the spare's handle, and the opening that shows a parked spare's.
#include <mpv/client.h>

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

}  // namespace

void MpvPlayer::hintSeekTargets(const std::vector<double>& seconds) {
    hints_.seconds = seconds;
    rehint();
}

void MpvPlayer::hintNextURL(const std::string& path, double start) {
    if (path.empty() || !std::isfinite(start)) hints_.next.reset();
    else hints_.next = std::make_unique<SpareTarget>(SpareTarget{mpvFile(path), start, true});
    rehint();
}

void MpvPlayer::rehint() {
    if (!options_.primeSlowSeeks || videoOutput_ == "null" || !mpv_ || !video_) return;
    std::vector<SpareTarget> targets;
    if (!opening_.file.empty())
        for (const double seconds : hints_.seconds) targets.push_back({opening_.file, seconds, false});
    // An opening at the file's start opens without a seek: nothing to prime.
    if (hints_.next && hints_.next->seconds > 0) targets.push_back(*hints_.next);
    if (!spare_ && targets.empty()) return;
    if (!spare_) spare_ = std::make_unique<MpvSpare>(*video_, area_, options_);
    spare_->hint(targets);
}

void MpvPlayer::settleSpare() { spare_->settle(); }

void MpvPlayer::takeSpare(double seconds) {
    if (spare_->takeShownStart(opening_.file, seconds)) {
        // The screen's seek to the start it opened at, the primed frame: the handle stands there
        // unless it has played on since.
        double position = -1;
        mpv_get_property(mpv(), "time-pos", MPV_FORMAT_DOUBLE, &position);
        const double frame = hold_.frameSeconds() > 0 ? hold_.frameSeconds() : 0.04;
        if (!seek_.under() && position > seconds - frame / 2 && position < seconds + frame * 1.5) {
            told_.timePos = seconds;  // the next read gives the target, as after a seek
            return;
        }
        sendSeek(seconds);
        return;
    }
    pollEvents();  // what the old handle said is dealt with under its state
    // That may hold the old handle on its last frame before the hold point again: the seek
    // leaves it, as it does any hold.
    hold_.restart();
    showSpare([this, seconds, serial = opening_.serial] {
        if (serial != opening_.serial) return;
        applyPause();  // as the player stands: the pause of the screen or of the game
        // A seek sent meanwhile reads its own target until mpv has restarted there.
        if (seek_.inFlight == 0 && seek_.target == seconds) {
            seek_.target.reset();
            told_.refresh = true;
        }
        pollEvents();
    });
    // Until playback goes on from it, the position reads the target, as after a seek.
    seek_ = Seek{};
    seek_.target = seconds;
    seek_.sentMs = steadyMs();
    told_.timePos = seconds;
    told_.eof = false;
    opening_.hasVideo = readTracks(mpv()).video;
    hold_.forgetEnd();  // the primed handle plays to no end of its own (MpvSpare::prime)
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
    showSpare([this, at = *start, serial = opening_.serial] {
        if (serial != opening_.serial) return;
        if (state_ == State::Connecting) {
            opening_.loaded = true;
            opening_.hasVideo = readTracks(mpv()).video;
            // Opened where a position set meanwhile would take it: no seek is needed there.
            if (seek_.pending && std::abs(*seek_.pending - at) < 1e-9) seek_.pending.reset();
            opened();
            opening_.pictureShown = opening_.primedPicture = true;
            checkVideoOutput();
        }
        applyPause();
        pollEvents();
    });
    spare_->holdStill();  // what the handle before played stops at once
    opening_.entryStarted = true;  // its end of file is this URL's
    return true;
}

void MpvPlayer::showSpare(std::function<void()> whenShown) {
    spare_->showIn(mpv_, opening_.entryId, std::move(whenShown));
    attach();
}

}  // namespace tarvo::qt
