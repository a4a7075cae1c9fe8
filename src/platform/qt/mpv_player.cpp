#include "platform/qt/mpv_player.h"

#include "platform/media_path.h"
#include "platform/qt/mpv_setup.h"
#include "platform/qt/mpv_spare.h"  // destroyed with the player

#include <mpv/client.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace tarvo::qt {
namespace {

// A seek that mpv never reports as restarted stops hiding the real position after this long.
constexpr std::int64_t kSeekGiveUpMs = 3000;

}  // namespace

MpvPlayer::MpvPlayer(QWidget* parent, QRect place, MpvOptions options) :
    video_(new QWidget(parent)), videoOutput_(options.videoOutput), area_(place.size()) {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (videoOutput_.empty()) videoOutput_ = options.videoOutput = defaultVideoOutput(x11, parent);
    const bool embedded = videoOutput_ != "null";
    options_ = options;

    video_->setGeometry(place);
    QPalette black = video_->palette();
    black.setColor(QPalette::Window, Qt::black);
    video_->setPalette(black);
    video_->setAutoFillBackground(true);
    if (embedded) {
        // mpv draws into a window of its own inside this one, also while the user-interface
        // thread is busy; no native window is forced on the parents.
        video_->setAttribute(Qt::WA_DontCreateNativeAncestors);
        video_->setAttribute(Qt::WA_NativeWindow);
    }
    if (parent) video_->show();

    std::string cause;
    mpv_ = MpvHandle::start(options, embedded ? static_cast<std::uint64_t>(video_->winId()) : 0, false, cause);
    if (!mpv_) {
        fail("the video player could not start (" + cause + ")");
        return;
    }
    attach();
}

MpvPlayer::~MpvPlayer() {
    mpv_.reset();
    spare_.reset();  // after the shown handle, which may draw in the spare's window
    delete video_.data();
}

void MpvPlayer::waitForNews(int maxMs) { waitForMpvNews(maxMs); }

void MpvPlayer::applyEnd() {
    std::optional<double> from;
    if (state_ == State::Playing && !seek_.pastEnd) from = (seek_.target ? seek_.target : told_.timePos).value_or(0.0);
    hold_.applyEnd(mpv(), from, told_.duration);
}

void MpvPlayer::framed(double position) {
    told_.timePos = position;
    hold_.framed(position, seek_.under());
}

void MpvPlayer::setHoldPoint(std::optional<double> seconds) {
    drainIfWoken();
    hold_.setPoint(seconds);
    applyEnd();
}

void MpvPlayer::checkVideoOutput() {
    if (opening_.videoChecked || videoOutput_ == "null") return;
    opening_.videoChecked = true;
    const std::string running = currentVideoOutput();
    if (!running.empty()) reportVideoOutput(videoOutput_, running);
    if (!running.empty() || !opening_.hasVideo) return;
    error_ = "no video output could start (tried " + videoOutput_ + "); " + url_ +
             " plays without a picture";
    std::fprintf(stderr, "tarvo: %s\n", error_.c_str());
}

void MpvPlayer::fail(const std::string& cause) {
    state_ = State::Failed;
    seek_.pending.reset();
    seek_.target.reset();
    error_ = cause;
}

void MpvPlayer::setURL(const std::string& path) {
    pollEvents();  // what belongs to the previous file is dealt with under its state
    url_ = path;
    const std::uint64_t serial = opening_.serial + 1;
    opening_ = Opening{};
    opening_.serial = serial;
    seek_ = Seek{};
    told_ = Told{};
    lastPosition_ = 0;
    hold_.reset(mpv());
    error_.clear();
    const std::optional<double> start = std::exchange(startPosition_, std::nullopt);
    hints_ = Hints{};
    if (spare_) spare_->release();  // primed on an opening, it is parked for openPrimed
    if (!mpv_) {
        fail("the video player could not start");
        return;
    }
    if (path.empty()) {
        const char* args[] = {"stop", nullptr};
        mpv_command(mpv(), args);
        state_ = State::Empty;
        return;
    }
    state_ = State::Connecting;
    std::error_code ec;
    // An absolute path: mpv takes nothing in it for a protocol.
    const std::string file = std::filesystem::absolute(platform::resolveMediaPath(path), ec).lexically_normal().string();
    if (const auto refused = refusal(file)) {
        // Refused without asking mpv, but reported as a failed opening is: after connecting.
        const char* args[] = {"stop", nullptr};
        mpv_command(mpv(), args);
        QMetaObject::invokeMethod(video_.data(), [this, serial = opening_.serial, cause = *refused] {
            if (serial == opening_.serial && state_ == State::Connecting) fail(cause);
        }, Qt::QueuedConnection);
        return;
    }
    opening_.file = file;
    if (openPrimed(file, start)) return;
    if (const int rc = loadFile(mpv(), file, start, opening_.entryId); rc < 0) {
        fail(mpv_error_string(rc));
        return;
    }
    applyPause();
}

void MpvPlayer::setStartPosition(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) startPosition_ = seconds;
    else startPosition_.reset();
}

void MpvPlayer::setPaused(bool paused) {
    paused_ = paused;
    applyPause();
}

void MpvPlayer::setFrozen(bool frozen) {
    frozen_ = frozen;
    applyPause();
}

void MpvPlayer::applyPause() {
    hold_.setStill(paused_ || frozen_);
    if (spare_) spare_->holdStill();
    const bool pause = paused_ || frozen_ || hold_.pausedForSeek();
    if (mpv_) mpv_set_property_string(mpv(), "pause", pause ? "yes" : "no");
}

void MpvPlayer::setVolume(int percent) {
    volume_ = std::clamp(percent, 0, 100);
    if (mpv_) mpv_set_property_string(mpv(), "volume", std::to_string(volume_).c_str());
}

void MpvPlayer::setSpeed(double rate) {
    if (!mpv_ || !(rate > 0)) return;
    mpv_set_property_string(mpv(), "audio-pitch-correction", "yes");
    double speed = rate;
    mpv_set_property(mpv(), "speed", MPV_FORMAT_DOUBLE, &speed);
}

std::string MpvPlayer::status() {
    drainIfWoken();
    switch (state_) {
        case State::Empty: return platform::kStatusReady;
        case State::Connecting: return platform::kStatusConnecting;
        case State::Playing: return atEnd() ? platform::kStatusEnded : platform::kStatusPlaying;
        case State::Ended: return platform::kStatusEnded;
        case State::Stopped: return platform::kStatusStopped;
        case State::Failed: return platform::kStatusError;
    }
    return platform::kStatusError;
}

double MpvPlayer::currentPosition() {
    drainIfWoken();
    switch (state_) {
        case State::Connecting:
            return seek_.pending.value_or(0.0);
        case State::Playing:
            if (seek_.pastEnd) return told_.duration;
            if (seek_.target && steadyMs() - seek_.sentMs > kSeekGiveUpMs) {
                seek_.target.reset();
                if (hold_.endPauseForSeek()) applyPause();
            }
            if (seek_.target) return *seek_.target;
            if (told_.timePos) lastPosition_ = hold_.position(*told_.timePos);
            return lastPosition_;
        case State::Ended:
        case State::Stopped:
            return lastPosition_;
        case State::Empty:
        case State::Failed:
            return 0;
    }
    return 0;
}

void MpvPlayer::setCurrentPosition(double seconds) {
    drainIfWoken();
    if (!std::isfinite(seconds)) return;
    if (seconds < 0) seconds = 0;
    switch (state_) {
        case State::Connecting:
            seek_.pending = seconds;
            break;
        case State::Playing: {
            // mpv stands at the hold's end (or has just reached it).
            const bool fromHold = hold_.held() || (hold_.hasEnd() && readFlag("eof-reached"));
            hold_.restart();
            if (spare_ && spare_->readyFor(opening_.file, seconds)) {
                // The primed frame shows at once; the hand-over unpauses the new handle.
                hold_.endPauseForSeek();
                takeSpare(seconds);
                applyEnd();
                break;
            }
            // From a hold, mpv stays paused until the target shows: once its end follows the
            // target, playing on while it seeks would show the frames after the point.
            if (fromHold) hold_.pauseForSeek();
            if (hold_.pausedForSeek()) applyPause();
            sendSeek(seconds);  // also from the end: playback goes on from the target
            if (!seek_.target && hold_.endPauseForSeek()) applyPause();  // no seek was sent
            applyEnd();
            break;
        }
        case State::Ended:
        case State::Stopped:
            lastPosition_ = seconds;  // kept, but nothing plays
            break;
        case State::Empty:
        case State::Failed:
            break;
    }
}

void MpvPlayer::stop() {
    pollEvents();
    if (state_ == State::Empty || state_ == State::Failed || state_ == State::Stopped) return;
    if (onBeforeStop) onBeforeStop();
    if (spare_) spare_->release();
    const char* args[] = {"stop", nullptr};
    if (mpv_) mpv_command(mpv(), args);
    state_ = State::Stopped;
    seek_.pending.reset();
    seek_.target.reset();
    lastPosition_ = 0;
    hold_.restart();
    hold_.endPauseForSeek();
}

bool MpvPlayer::hasFailed() {
    drainIfWoken();
    return state_ == State::Failed;
}

std::string MpvPlayer::errorText() {
    drainIfWoken();
    return error_;
}

bool MpvPlayer::isFinished() {
    drainIfWoken();
    return state_ != State::Connecting && (state_ != State::Playing || atEnd());
}

bool MpvPlayer::readFlag(const char* property) {
    int flag = 0;
    return mpv_ && mpv_get_property(mpv(), property, MPV_FORMAT_FLAG, &flag) >= 0 && flag;
}

std::string MpvPlayer::currentVideoOutput() {
    if (!mpv_) return {};
    char* name = mpv_get_property_string(mpv(), "current-vo");
    std::string result = name ? name : "";
    mpv_free(name);
    return result;
}

}  // namespace tarvo::qt
