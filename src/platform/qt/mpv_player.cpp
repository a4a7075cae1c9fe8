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

// Reply ids that tell mpv's answers apart.
constexpr std::uint64_t kSeekReply = 1;
constexpr std::uint64_t kEofObserver = 2;
constexpr std::uint64_t kSeekableObserver = 3;
constexpr std::uint64_t kTimePosObserver = 4;
constexpr std::uint64_t kDurationObserver = 5;
constexpr std::uint64_t kPreloadedHook = 6;
constexpr std::uint64_t kStopReply = 7;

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

void MpvPlayer::attach() {
    mpv_->attach(*this);
    mpv_->logMessages("error");
    mpv_->observe(kEofObserver, "eof-reached", MPV_FORMAT_FLAG);
    mpv_->observe(kSeekableObserver, "seekable", MPV_FORMAT_FLAG);
    mpv_->observe(kTimePosObserver, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_->observe(kDurationObserver, "duration", MPV_FORMAT_DOUBLE);
    // Each file's tracks are looked at before a decoder starts (checkPicture).
    mpv_->claimHook(kPreloadedHook, "on_preloaded");
    mpv_set_property_string(mpv(), "volume", std::to_string(volume_).c_str());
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

void MpvPlayer::pollEvents() {
    if (!mpv_) return;
    mpv_->drain([this](const mpv_event& event) { return handle(event); });
    if (const auto error = std::exchange(opening_.error, std::nullopt)) failedToOpen(*error);
    if (std::exchange(told_.refresh, false)) {
        // Pushed values from before a restart may have come after it in this drain: once per
        // opening or seek, read what holds now.
        double position = 0;
        if (mpv_get_property(mpv(), "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0 && hold_.isFrame(position))
            framed(position);
        told_.eof = hold_.fileEnded(readFlag("eof-reached"), seek_.under());
    }
    applyEnd();
}

bool MpvPlayer::handle(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_START_FILE: {
            const auto* start = static_cast<const mpv_event_start_file*>(event.data);
            if (state_ == State::Connecting && (opening_.entryId < 0 || start->playlist_entry_id == opening_.entryId)) {
                opening_.entryId = start->playlist_entry_id;
                opening_.entryStarted = true;
            }
            break;
        }
        case MPV_EVENT_VIDEO_RECONFIG:
            fitPicture(mpv(), "dwidth", "dheight", area_);
            break;
        case MPV_EVENT_HOOK:
            if (event.reply_userdata == kPreloadedHook) {
                // Read while mpv waits, before a decoder starts: sound alone, or a picture
                // beyond 4K, fails as a file that cannot be opened does.
                const auto refused = state_ == State::Connecting && opening_.entryStarted ? refusedPicture(mpv()) : std::nullopt;
                mpv_->continueHook();
                if (refused) {
                    const char* args[] = {"stop", nullptr};
                    mpv_command_async(mpv(), kStopReply, args);
                    fail(*refused);
                }
            }
            break;
        case MPV_EVENT_FILE_LOADED:
            if (state_ == State::Connecting && opening_.entryStarted) {
                fitPicture(mpv(), "width", "height", area_);  // the container's size, before the first frame
                loaded();
            }
            break;
        case MPV_EVENT_END_FILE:
            endOfFile(event);
            break;
        case MPV_EVENT_COMMAND_REPLY:
            if (event.reply_userdata == kSeekReply) {
                if (seek_.inFlight > 0) --seek_.inFlight;
                if (event.error < 0 && seek_.inFlight == 0) {
                    seek_.target.reset();
                    if (hold_.endPauseForSeek()) applyPause();
                }
            }
            break;
        case MPV_EVENT_SEEK:
            if (seek_.target && seek_.inFlight == 0) seek_.begun = true;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (state_ == State::Connecting && opening_.loaded) opened();  // never reported seekable
            if (seek_.target && seek_.inFlight == 0 && seek_.begun) {
                seek_.target.reset();
                told_.refresh = true;
                if (hold_.endPauseForSeek()) applyPause();
            }
            if (state_ == State::Playing) {
                checkVideoOutput();
                opening_.pictureShown = true;
            }
            break;
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            const bool isDouble = property->format == MPV_FORMAT_DOUBLE;
            const double number = isDouble ? *static_cast<double*>(property->data) : 0;
            const bool on = property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data);
            switch (event.reply_userdata) {
                case kTimePosObserver:
                    // Unavailable: the last value stands. Told at the hold's end: no frame's.
                    if (isDouble && hold_.isFrame(number)) framed(number);
                    break;
                case kDurationObserver: told_.duration = number; break;
                case kEofObserver: told_.eof = hold_.fileEnded(on, seek_.under()); break;
                case kSeekableObserver:
                    if (on && opening_.loaded && state_ == State::Connecting) opened();
                    break;
                default: break;
            }
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<const mpv_event_log_message*>(event.data);
            std::fprintf(stderr, "mpv [%s] %s", message->prefix, message->text);
            // Said when the output failed before the file's tracks were known.
            if (std::string_view(message->text).find("video_out") != std::string_view::npos) opening_.voFailed = true;
            break;
        }
        default:
            break;
    }
    return true;
}

// The file is open.
void MpvPlayer::loaded() {
    opening_.hasVideo = readTracks(mpv()).video;
    opening_.loaded = true;
    int seekable = 0;
    mpv_get_property(mpv(), "seekable", MPV_FORMAT_FLAG, &seekable);
    if (seekable) opened();
}

void MpvPlayer::endOfFile(const mpv_event& event) {
    const auto* end = static_cast<const mpv_event_end_file*>(event.data);
    if (end->playlist_entry_id != opening_.entryId || !opening_.entryStarted) return;
    if (state_ == State::Connecting && end->reason != MPV_END_FILE_REASON_STOP &&
        end->reason != MPV_END_FILE_REASON_REDIRECT) {
        // Decided once this drain is over: mpv hands out its log lines after its events.
        opening_.error = end->reason == MPV_END_FILE_REASON_ERROR ? end->error : 0;
    } else if (state_ == State::Playing) {
        if (told_.timePos) lastPosition_ = *told_.timePos;  // where it ended, also without a read since
        state_ = State::Ended;
        seek_.target.reset();
        if (end->reason == MPV_END_FILE_REASON_ERROR)
            error_ = std::string("playback stopped: ") + mpv_error_string(end->error);
    }
}

void MpvPlayer::failedToOpen(int error) {
    if (state_ != State::Connecting) return;
    const bool noOutput = videoOutput_ != "null" &&
                          (error == MPV_ERROR_VO_INIT_FAILED ||
                           (error == MPV_ERROR_NOTHING_TO_PLAY && (opening_.hasVideo || opening_.voFailed))) &&
                          currentVideoOutput().empty();
    if (noOutput) {
        fail("no video output could start (tried " + videoOutput_ + ")");
        std::fprintf(stderr, "tarvo: %s\n", error_.c_str());
    } else {
        fail(error ? causeOf(error, platform::resolveMediaPath(url_)) : "the file holds nothing to play");
    }
}

// The file is open and takes positions: a position asked for meanwhile goes to mpv now.
void MpvPlayer::opened() {
    state_ = State::Playing;
    double fps = 0;
    mpv_get_property(mpv(), "container-fps", MPV_FORMAT_DOUBLE, &fps);
    hold_.setFrameSeconds(fps > 0 ? 1 / fps : 0);
    told_.refresh = true;
    if (seek_.pending) sendSeek(*std::exchange(seek_.pending, std::nullopt));
    applyEnd();
}

void MpvPlayer::sendSeek(double seconds) {
    // mpv goes to the last frame for a position past the end; the end is what it reports.
    if (told_.duration <= 0) mpv_get_property(mpv(), "duration", MPV_FORMAT_DOUBLE, &told_.duration);
    // A position at or past the end is the end of the file, as playing to it is: nothing is
    // sent, so a script that jumps there at every tick cannot hold mpv seeking for good.
    seek_.pastEnd = told_.duration > 0 && seconds >= told_.duration;
    if (seek_.pastEnd) {
        seek_.target.reset();
        lastPosition_ = told_.duration;
        return;
    }
    const std::string target = std::to_string(seconds);
    const char* args[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    seek_.target = seconds;
    seek_.begun = false;
    seek_.sentMs = steadyMs();
    if (mpv_command_async(mpv(), kSeekReply, args) >= 0) ++seek_.inFlight;
    else seek_.target.reset();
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
