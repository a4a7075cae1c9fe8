#include "platform/qt/mpv_player.h"

#include "platform/media_path.h"
#include "platform/qt/mpv_setup.h"
#include "platform/qt/mpv_spare.h"  // destroyed with the player

#include <mpv/client.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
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

// News from any player's mpv, for the waits that read players without processing events.
struct News {
    std::mutex mutex;
    std::condition_variable arrived;
    bool pending = false;
    // When a waiting screen must read the players again though mpv has told nothing: a held
    // position passes its point then, or a spare's hand-over is due.
    std::vector<std::int64_t> dueAt;
};
News& news() {
    static News shared;
    return shared;
}

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

MpvPlayer::MpvPlayer(QWidget* parent, QRect place, MpvOptions options) :
    video_(new QWidget(parent)), videoOutput_(options.videoOutput), area_(place.size()) {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (videoOutput_.empty()) videoOutput_ = options.videoOutput = defaultVideoOutput(x11, parent);
    const bool embedded = videoOutput_ != "null";
    // Its timeout ends the program's wait for events: the screens then read the held position.
    holdPasses_.setSingleShot(true);
    holdPasses_.setTimerType(Qt::PreciseTimer);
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

    mpv_ = mpv_create();
    if (!mpv_) {
        fail("the video player could not start (mpv_create failed)");
        return;
    }
    applyOptions(mpv_, options, embedded ? static_cast<std::uint64_t>(video_->winId()) : 0);
    mpv_request_log_messages(mpv_, "error");
    mpv_set_wakeup_callback(mpv_, &MpvPlayer::wakeUp, this);
    if (const int rc = mpv_initialize(mpv_); rc < 0) {
        fail(std::string("the video player could not start (") + mpv_error_string(rc) + ")");
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    observe();
}

void MpvPlayer::observe() {
    mpv_observe_property(mpv_, kEofObserver, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, kSeekableObserver, "seekable", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, kTimePosObserver, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(mpv_, kDurationObserver, "duration", MPV_FORMAT_DOUBLE);
    // Each file's tracks are looked at before a decoder starts (checkPicture).
    mpv_hook_add(mpv_, kPreloadedHook, "on_preloaded", 0);
}

void MpvPlayer::unobserve() {
    for (const std::uint64_t id : {kEofObserver, kSeekableObserver, kTimePosObserver, kDurationObserver})
        mpv_unobserve_property(mpv_, id);
}

MpvPlayer::~MpvPlayer() {
    if (mpv_) {
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
        mpv_terminate_destroy(mpv_);
    }
    spare_.reset();  // after the shown handle, which may draw in the spare's window
    delete video_.data();
}

// Called on one of mpv's threads: only posts a drain to the user-interface thread, once until
// it has run. A read that comes first drains in its place.
void MpvPlayer::wakeUp(void* self) {
    {
        const std::lock_guard<std::mutex> lock(news().mutex);
        news().pending = true;
    }
    news().arrived.notify_all();
    auto* player = static_cast<MpvPlayer*>(self);
    if (player->wakeUpPosted_.exchange(true, std::memory_order_acq_rel)) return;
    QMetaObject::invokeMethod(player->video_.data(), [player] { player->drainIfWoken(); },
                              Qt::QueuedConnection);
}

void MpvPlayer::waitForNews(int maxMs) {
    std::unique_lock<std::mutex> lock(news().mutex);
    std::int64_t until = steadyMs() + maxMs;
    for (const std::int64_t due : news().dueAt) until = std::min(until, due);
    news().arrived.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(0, until - steadyMs())),
                            [] { return news().pending; });
    news().pending = false;
    std::erase_if(news().dueAt, [now = steadyMs()](std::int64_t due) { return due <= now; });
}

void MpvPlayer::applyEnd() {
    std::optional<double> end;
    if (state_ == State::Playing && !seekedPastEnd_) {
        const std::optional<double> at = seekTarget_ ? seekTarget_ : timePos_;
        end = hold_.endFor(at.value_or(0.0), frameSeconds_, duration_);
    }
    if (end == endSent_ || !mpv_) return;
    endSent_ = end;
    endMovedSinceFrame_ = true;
    mpv_set_property_string(mpv_, "end", end ? std::to_string(*end).c_str() : "none");
}

void MpvPlayer::framed(double position) {
    timePos_ = position;
    endMovedSinceFrame_ = false;
    const bool ending = endSent_ && !seekTarget_ && seeksInFlight_ == 0;
    const bool held = hold_.held();
    hold_.frameTold(position, frameSeconds_, steadyMs(), ending);
    if (hold_.held() != held) wakeWhenHoldPasses();
}

void MpvPlayer::eofReached(bool reached) {
    if (reached && endSent_) {
        reached = false;
        if (seekTarget_ || seeksInFlight_ > 0) {
            // Told of an end from before the seek: read afresh once playback has restarted.
        } else if (hold_.toldNearPoint(frameSeconds_)) {
            // mpv stopped at the hold's end, not at the file's: the screen sees the point
            // passed once the frame shown has had its time.
            hold_.stoppedAtEnd(frameSeconds_, steadyMs());
            wakeWhenHoldPasses();
        } else if (!endMovedSinceFrame_) {
            reached = true;  // the file ends short of the point (its length was told wrong)
        }
        // Else the end of an earlier point, moved on since: mpv plays on towards the new one.
    }
    eof_ = reached;
}

void MpvPlayer::wakeWaitsBy(std::int64_t steadyMs) {
    const std::lock_guard<std::mutex> lock(news().mutex);
    std::erase_if(news().dueAt, [now = ::tarvo::qt::steadyMs()](std::int64_t due) { return due <= now; });
    news().dueAt.push_back(steadyMs);
}

void MpvPlayer::wakeWhenHoldPasses() {
    const std::optional<std::int64_t> passes = hold_.passesAtMs();
    if (!passes) {
        holdPasses_.stop();
        return;
    }
    wakeWaitsBy(*passes);
    holdPasses_.start(static_cast<int>(std::max<std::int64_t>(0, *passes - steadyMs())));
}

void MpvPlayer::setHoldPoint(std::optional<double> seconds) {
    drainIfWoken();
    if (hold_.setPoint(seconds)) wakeWhenHoldPasses();  // ended: mpv plays on from where it stood
    applyEnd();
}

void MpvPlayer::pollEvents() {
    wakeUpPosted_.store(false, std::memory_order_release);
    if (!mpv_) return;
    for (;;) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handle(*event);
    }
    if (const auto error = std::exchange(openingError_, std::nullopt)) failedToOpen(*error);
    if (std::exchange(refresh_, false)) {
        // Pushed values from before a restart may have come after it in this drain: once per
        // opening or seek, read what holds now.
        double position = 0;
        if (mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0 &&
            (!endSent_ || FrameHold::isFrameBefore(position, *endSent_)))
            framed(position);
        eofReached(readFlag("eof-reached"));
    }
    applyEnd();
}

void MpvPlayer::handle(const mpv_event& event) {
    switch (event.event_id) {
        case MPV_EVENT_START_FILE: {
            const auto* start = static_cast<const mpv_event_start_file*>(event.data);
            if (state_ == State::Connecting && (entryId_ < 0 || start->playlist_entry_id == entryId_)) {
                entryId_ = start->playlist_entry_id;
                entryStarted_ = true;
            }
            break;
        }
        case MPV_EVENT_VIDEO_RECONFIG:
            fitPicture("dwidth", "dheight");
            break;
        case MPV_EVENT_HOOK:
            if (event.reply_userdata == kPreloadedHook) {
                // Read while mpv waits, before a decoder starts: sound alone, or a picture
                // beyond 4K, fails as a file that cannot be opened does.
                const auto refused = state_ == State::Connecting && entryStarted_ ? refusedPicture(mpv_) : std::nullopt;
                mpv_hook_continue(mpv_, static_cast<const mpv_event_hook*>(event.data)->id);
                if (refused) {
                    const char* args[] = {"stop", nullptr};
                    mpv_command_async(mpv_, kStopReply, args);
                    fail(*refused);
                }
            }
            break;
        case MPV_EVENT_FILE_LOADED:
            if (state_ == State::Connecting && entryStarted_) {
                fitPicture("width", "height");  // the container's size, before the first frame
                loaded();
            }
            break;
        case MPV_EVENT_END_FILE:
            endOfFile(event);
            break;
        case MPV_EVENT_COMMAND_REPLY:
            if (event.reply_userdata == kSeekReply) {
                if (seeksInFlight_ > 0) --seeksInFlight_;
                if (event.error < 0 && seeksInFlight_ == 0) {
                    seekTarget_.reset();
                    if (std::exchange(pausedForSeek_, false)) applyPause();
                }
            }
            break;
        case MPV_EVENT_SEEK:
            if (seekTarget_ && seeksInFlight_ == 0) seekBegun_ = true;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (state_ == State::Connecting && loaded_) opened();  // never reported seekable
            if (seekTarget_ && seeksInFlight_ == 0 && seekBegun_) {
                seekTarget_.reset();
                refresh_ = true;
                if (std::exchange(pausedForSeek_, false)) applyPause();
            }
            if (state_ == State::Playing) {
                checkVideoOutput();
                pictureShown_ = true;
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
                    if (isDouble && (!endSent_ || FrameHold::isFrameBefore(number, *endSent_))) framed(number);
                    break;
                case kDurationObserver: duration_ = number; break;
                case kEofObserver: eofReached(on); break;
                case kSeekableObserver:
                    if (on && loaded_ && state_ == State::Connecting) opened();
                    break;
                default: break;
            }
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<const mpv_event_log_message*>(event.data);
            std::fprintf(stderr, "mpv [%s] %s", message->prefix, message->text);
            // Said when the output failed before the file's tracks were known.
            if (std::string_view(message->text).find("video_out") != std::string_view::npos) voFailed_ = true;
            break;
        }
        default:
            break;
    }
}

// The file is open.
void MpvPlayer::loaded() {
    hasVideo_ = readTracks(mpv_).video;
    loaded_ = true;
    int seekable = 0;
    mpv_get_property(mpv_, "seekable", MPV_FORMAT_FLAG, &seekable);
    if (seekable) opened();
}

void MpvPlayer::endOfFile(const mpv_event& event) {
    const auto* end = static_cast<const mpv_event_end_file*>(event.data);
    if (end->playlist_entry_id != entryId_ || !entryStarted_) return;
    if (state_ == State::Connecting && end->reason != MPV_END_FILE_REASON_STOP &&
        end->reason != MPV_END_FILE_REASON_REDIRECT) {
        // Decided once this drain is over: mpv hands out its log lines after its events.
        openingError_ = end->reason == MPV_END_FILE_REASON_ERROR ? end->error : 0;
    } else if (state_ == State::Playing) {
        if (timePos_) lastPosition_ = *timePos_;  // where it ended, also without a read since
        state_ = State::Ended;
        seekTarget_.reset();
        if (end->reason == MPV_END_FILE_REASON_ERROR)
            error_ = std::string("playback stopped: ") + mpv_error_string(end->error);
    }
}

void MpvPlayer::failedToOpen(int error) {
    if (state_ != State::Connecting) return;
    const bool noOutput = videoOutput_ != "null" &&
                          (error == MPV_ERROR_VO_INIT_FAILED ||
                           (error == MPV_ERROR_NOTHING_TO_PLAY && (hasVideo_ || voFailed_))) &&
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
    mpv_get_property(mpv_, "container-fps", MPV_FORMAT_DOUBLE, &fps);
    frameSeconds_ = fps > 0 ? 1 / fps : 0;
    refresh_ = true;
    if (pendingSeek_) sendSeek(*std::exchange(pendingSeek_, std::nullopt));
    applyEnd();
}

void MpvPlayer::sendSeek(double seconds) {
    // mpv goes to the last frame for a position past the end; the end is what it reports.
    if (duration_ <= 0) mpv_get_property(mpv_, "duration", MPV_FORMAT_DOUBLE, &duration_);
    // A position at or past the end is the end of the file, as playing to it is: nothing is
    // sent, so a script that jumps there at every tick cannot hold mpv seeking for good.
    seekedPastEnd_ = duration_ > 0 && seconds >= duration_;
    if (seekedPastEnd_) {
        seekTarget_.reset();
        lastPosition_ = duration_;
        return;
    }
    const std::string target = std::to_string(seconds);
    const char* args[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    seekTarget_ = seconds;
    seekBegun_ = false;
    seekSentMs_ = steadyMs();
    // The target's end goes first: mpv may start the seek before it takes an end sent after it,
    // and an end still before the target (the hold's, which the player stands at) cuts the exact
    // seek short, at the keyframe before the target or the frame held, and plays on from there.
    applyEnd();
    if (mpv_command_async(mpv_, kSeekReply, args) >= 0) ++seeksInFlight_;
    else seekTarget_.reset();
}

void MpvPlayer::checkVideoOutput() {
    if (videoChecked_ || videoOutput_ == "null") return;
    videoChecked_ = true;
    const std::string running = currentVideoOutput();
    if (!running.empty()) reportVideoOutput(videoOutput_, running);
    if (!running.empty() || !hasVideo_) return;
    error_ = "no video output could start (tried " + videoOutput_ + "); " + url_ +
             " plays without a picture";
    std::fprintf(stderr, "tarvo: %s\n", error_.c_str());
}

void MpvPlayer::fail(const std::string& cause) {
    state_ = State::Failed;
    pendingSeek_.reset();
    seekTarget_.reset();
    error_ = cause;
}

void MpvPlayer::setURL(const std::string& path) {
    pollEvents();  // what belongs to the previous file is dealt with under its state
    url_ = path;
    ++urlSerial_;
    entryId_ = -1;
    entryStarted_ = loaded_ = hasVideo_ = voFailed_ = videoChecked_ = eof_ = refresh_ = pictureShown_ = false;
    seekedPastEnd_ = false;
    pendingSeek_.reset();
    seekTarget_.reset();
    timePos_.reset();
    duration_ = 0;
    lastPosition_ = 0;
    hold_ = FrameHold{};
    frameSeconds_ = 0;
    if (std::exchange(endSent_, std::nullopt) && mpv_) mpv_set_property_string(mpv_, "end", "none");
    pausedForSeek_ = false;
    error_.clear();
    const std::optional<double> start = std::exchange(startPosition_, std::nullopt);
    file_.clear();
    hinted_.clear();
    next_.reset();
    primedPicture_ = false;
    if (spare_) spare_->release();  // primed on an opening, it is parked for openPrimed
    if (!mpv_) {
        fail("the video player could not start");
        return;
    }
    if (path.empty()) {
        const char* args[] = {"stop", nullptr};
        mpv_command(mpv_, args);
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
        mpv_command(mpv_, args);
        QMetaObject::invokeMethod(video_.data(), [this, serial = urlSerial_, cause = *refused] {
            if (serial == urlSerial_ && state_ == State::Connecting) fail(cause);
        }, Qt::QueuedConnection);
        return;
    }
    file_ = file;
    if (openPrimed(file, start)) return;
    if (const int rc = loadFile(mpv_, file, start, entryId_); rc < 0) {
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
    hold_.setStill(paused_ || frozen_, steadyMs());
    wakeWhenHoldPasses();
    if (spare_) spare_->holdStill();
    const bool pause = paused_ || frozen_ || pausedForSeek_;
    if (mpv_) mpv_set_property_string(mpv_, "pause", pause ? "yes" : "no");
}

void MpvPlayer::setVolume(int percent) {
    volume_ = std::clamp(percent, 0, 100);
    if (mpv_) mpv_set_property_string(mpv_, "volume", std::to_string(volume_).c_str());
}

void MpvPlayer::setSpeed(double rate) {
    if (!mpv_ || !(rate > 0)) return;
    mpv_set_property_string(mpv_, "audio-pitch-correction", "yes");
    double speed = rate;
    mpv_set_property(mpv_, "speed", MPV_FORMAT_DOUBLE, &speed);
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
            return pendingSeek_.value_or(0.0);
        case State::Playing:
            if (seekedPastEnd_) return duration_;
            if (seekTarget_ && steadyMs() - seekSentMs_ > kSeekGiveUpMs) {
                seekTarget_.reset();
                if (std::exchange(pausedForSeek_, false)) applyPause();
            }
            if (seekTarget_) return *seekTarget_;
            if (timePos_) lastPosition_ = hold_.position(*timePos_, steadyMs());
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
            pendingSeek_ = seconds;
            break;
        case State::Playing: {
            // mpv stands at the hold's end (or has just reached it).
            const bool fromHold = hold_.held() || (endSent_ && readFlag("eof-reached"));
            hold_.restart();
            wakeWhenHoldPasses();
            if (spare_ && spare_->readyFor(file_, seconds)) {
                // The primed frame shows at once; the hand-over unpauses the new handle.
                pausedForSeek_ = false;
                takeSpare(seconds);
                applyEnd();
                break;
            }
            // From a hold, mpv stays paused until the target shows: once its end follows the
            // target, playing on while it seeks would show the frames after the point.
            pausedForSeek_ = pausedForSeek_ || fromHold;
            if (pausedForSeek_) applyPause();
            sendSeek(seconds);  // also from the end: playback goes on from the target
            if (!seekTarget_ && std::exchange(pausedForSeek_, false)) applyPause();  // no seek was sent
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
    if (mpv_) mpv_command(mpv_, args);
    state_ = State::Stopped;
    pendingSeek_.reset();
    seekTarget_.reset();
    lastPosition_ = 0;
    hold_.restart();
    wakeWhenHoldPasses();
    pausedForSeek_ = false;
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

void MpvPlayer::fitPicture(const char* widthProperty, const char* heightProperty) {
    qt::fitPicture(mpv_, widthProperty, heightProperty, area_);
}

bool MpvPlayer::readFlag(const char* property) {
    int flag = 0;
    return mpv_ && mpv_get_property(mpv_, property, MPV_FORMAT_FLAG, &flag) >= 0 && flag;
}

std::string MpvPlayer::currentVideoOutput() {
    if (!mpv_) return {};
    char* name = mpv_get_property_string(mpv_, "current-vo");
    std::string result = name ? name : "";
    mpv_free(name);
    return result;
}

}  // namespace tarvo::qt
