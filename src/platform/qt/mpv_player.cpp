#include "platform/qt/mpv_player.h"

#include "platform/qt/media_path.h"
#include "platform/qt/picture_zoom.h"

#include <mpv/client.h>

#include <QGuiApplication>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace tarvo::qt {
namespace {

// Reply ids that tell mpv's answers apart.
constexpr std::uint64_t kSeekReply = 1;
constexpr std::uint64_t kEofObserver = 2;
constexpr std::uint64_t kSeekableObserver = 3;

// A seek that mpv never reports as restarted stops hiding the real position after this long.
constexpr std::int64_t kSeekGiveUpMs = 3000;

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void setOption(mpv_handle* mpv, const char* name, const std::string& value) {
    const int rc = mpv_set_option_string(mpv, name, value.c_str());
    if (rc < 0 && std::string(name) != "osc")  // osc exists only in builds with scripting
        std::fprintf(stderr, "tarvo: mpv option %s=%s: %s\n", name, value.c_str(), mpv_error_string(rc));
}

bool hasVideoTrack(mpv_handle* mpv) {
    std::int64_t count = 0;
    if (mpv_get_property(mpv, "track-list/count", MPV_FORMAT_INT64, &count) < 0) return false;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string key = "track-list/" + std::to_string(i) + "/type";
        char* type = mpv_get_property_string(mpv, key.c_str());
        const bool video = type && std::string(type) == "video";
        mpv_free(type);
        if (video) return true;
    }
    return false;
}

}  // namespace

MpvPlayer::MpvPlayer(QWidget* parent, QRect place, MpvOptions options) :
    video_(new QWidget(parent)), videoOutput_(std::move(options.videoOutput)), area_(place.size()) {
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (videoOutput_.empty()) videoOutput_ = x11 && parent ? "gpu,x11" : "null";
    const bool embedded = videoOutput_ != "null";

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
        fail("The video player could not start (mpv_create failed).");
        return;
    }
    if (embedded) setOption(mpv_, "wid", std::to_string(static_cast<std::uint64_t>(video_->winId())));
    setOption(mpv_, "vo", videoOutput_);
    setOption(mpv_, "gpu-sw", "yes");  // a desktop without GPU drivers, or Xvfb
    setOption(mpv_, "volume", "50");
    setOption(mpv_, "speed", "1");
    setOption(mpv_, "mute", "no");
    setOption(mpv_, "keepaspect", "yes");
    // The picture fits its area at any size of the window; fitPicture() keeps a small one from
    // being stretched.
    setOption(mpv_, "video-unscaled", "no");
    // The player's own controls must not respond: no on-screen controls, no key or mouse input.
    setOption(mpv_, "osc", "no");
    setOption(mpv_, "osd-level", "0");
    setOption(mpv_, "input-default-bindings", "no");
    setOption(mpv_, "input-vo-keyboard", "no");
    setOption(mpv_, "input-cursor", "no");
    setOption(mpv_, "cursor-autohide", "no");
    setOption(mpv_, "load-scripts", "no");
    setOption(mpv_, "ytdl", "no");
    setOption(mpv_, "idle", "yes");
    // At the end the last frame stays and a later seek plays on from there.
    setOption(mpv_, "keep-open", "yes");
    setOption(mpv_, "keep-open-pause", "no");
    setOption(mpv_, "hr-seek", "yes");
    mpv_request_log_messages(mpv_, "error");
    mpv_set_wakeup_callback(mpv_, &MpvPlayer::wakeUp, this);
    if (const int rc = mpv_initialize(mpv_); rc < 0) {
        fail(std::string("The video player could not start: ") + mpv_error_string(rc));
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
        return;
    }
    mpv_observe_property(mpv_, kEofObserver, "eof-reached", MPV_FORMAT_FLAG);
    mpv_observe_property(mpv_, kSeekableObserver, "seekable", MPV_FORMAT_FLAG);
}

MpvPlayer::~MpvPlayer() {
    if (mpv_) {
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
        mpv_terminate_destroy(mpv_);
    }
    delete video_.data();
}

// Called on one of mpv's threads: only posts a poll to the user-interface thread.
void MpvPlayer::wakeUp(void* self) {
    auto* player = static_cast<MpvPlayer*>(self);
    if (player->wakeUpPosted_.exchange(true)) return;
    QMetaObject::invokeMethod(player->video_.data(), [player] { player->pollEvents(); },
                              Qt::QueuedConnection);
}

void MpvPlayer::pollEvents() {
    wakeUpPosted_ = false;
    if (!mpv_) return;
    for (;;) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        handle(*event);
    }
    if (seekTarget_ && steadyMs() - seekSentMs_ > kSeekGiveUpMs) seekTarget_.reset();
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
        case MPV_EVENT_FILE_LOADED:
            if (state_ == State::Connecting && entryStarted_) {
                fitPicture("width", "height");  // the container's size, before the first frame
                loaded_ = true;
                int seekable = 0;
                mpv_get_property(mpv_, "seekable", MPV_FORMAT_FLAG, &seekable);
                if (seekable) opened();
            }
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<const mpv_event_end_file*>(event.data);
            if (end->playlist_entry_id != entryId_ || !entryStarted_) break;
            const bool noOutput = videoOutput_ != "null" &&
                                  (end->error == MPV_ERROR_VO_INIT_FAILED ||
                                   end->error == MPV_ERROR_NOTHING_TO_PLAY) &&
                                  currentVideoOutput().empty();
            if (state_ == State::Connecting && end->reason != MPV_END_FILE_REASON_STOP &&
                end->reason != MPV_END_FILE_REASON_REDIRECT) {
                fail(noOutput ? "no video output could start (tried " + videoOutput_ + ")."
                     : end->reason == MPV_END_FILE_REASON_ERROR ? mpv_error_string(end->error)
                                                                : "the file holds nothing to play");
                if (noOutput) std::fprintf(stderr, "tarvo: %s\n", error_.c_str());
            } else if (state_ == State::Playing) {
                state_ = State::Ended;
                seekTarget_.reset();
                if (end->reason == MPV_END_FILE_REASON_ERROR)
                    error_ = std::string("Playback of ") + url_ + " stopped: " + mpv_error_string(end->error);
            }
            break;
        }
        case MPV_EVENT_COMMAND_REPLY:
            if (event.reply_userdata == kSeekReply) {
                if (seeksInFlight_ > 0) --seeksInFlight_;
                if (event.error < 0 && seeksInFlight_ == 0) seekTarget_.reset();
            }
            break;
        case MPV_EVENT_SEEK:
            if (seekTarget_ && seeksInFlight_ == 0) seekBegun_ = true;
            break;
        case MPV_EVENT_PLAYBACK_RESTART:
            if (state_ == State::Connecting && loaded_) opened();  // never reported seekable
            if (seekTarget_ && seeksInFlight_ == 0 && seekBegun_) {
                seekTarget_.reset();
                eof_ = readFlag("eof-reached");  // its change may still be on the way
            }
            if (state_ == State::Playing) {
                checkVideoOutput();
                pictureShown_ = true;
            }
            break;
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* property = static_cast<const mpv_event_property*>(event.data);
            const bool on = property->format == MPV_FORMAT_FLAG && *static_cast<int*>(property->data);
            if (event.reply_userdata == kEofObserver) {
                eof_ = on;
            } else if (event.reply_userdata == kSeekableObserver && on && loaded_ &&
                       state_ == State::Connecting) {
                opened();
            }
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<const mpv_event_log_message*>(event.data);
            std::fprintf(stderr, "mpv [%s] %s", message->prefix, message->text);
            break;
        }
        default:
            break;
    }
}

// The file is open and takes positions: a position asked for meanwhile goes to mpv now.
void MpvPlayer::opened() {
    state_ = State::Playing;
    eof_ = readFlag("eof-reached");
    if (pendingSeek_) sendSeek(*std::exchange(pendingSeek_, std::nullopt));
}

void MpvPlayer::sendSeek(double seconds) {
    // mpv goes to the last frame for a position past the end; the end is what it reports.
    double duration = 0;
    if (mpv_get_property(mpv_, "duration", MPV_FORMAT_DOUBLE, &duration) >= 0 && duration > 0)
        seconds = std::min(seconds, duration);
    const std::string target = std::to_string(seconds);
    const char* args[] = {"seek", target.c_str(), "absolute+exact", nullptr};
    seekTarget_ = seconds;
    seekBegun_ = false;
    seekSentMs_ = steadyMs();
    if (mpv_command_async(mpv_, kSeekReply, args) >= 0) ++seeksInFlight_;
    else seekTarget_.reset();
}

void MpvPlayer::checkVideoOutput() {
    if (videoChecked_ || videoOutput_ == "null") return;
    videoChecked_ = true;
    if (!currentVideoOutput().empty() || !hasVideoTrack(mpv_)) return;
    error_ = "No video output could start (tried " + videoOutput_ + "); " + url_ +
             " plays without a picture.";
    std::fprintf(stderr, "tarvo: %s\n", error_.c_str());
}

void MpvPlayer::fail(const std::string& reason) {
    state_ = State::Failed;
    pendingSeek_.reset();
    seekTarget_.reset();
    std::error_code ec;
    if (!url_.empty() && !std::filesystem::exists(resolveMediaPath(url_), ec))
        error_ = "The video file " + url_ + " does not exist.";
    else if (!url_.empty())
        error_ = "The video file " + url_ + " cannot be played: " + reason;
    else
        error_ = reason;
}

void MpvPlayer::setURL(const std::string& path) {
    pollEvents();  // what belongs to the previous file is dealt with under its state
    url_ = path;
    entryId_ = -1;
    entryStarted_ = loaded_ = videoChecked_ = eof_ = pictureShown_ = false;
    pendingSeek_.reset();
    seekTarget_.reset();
    lastPosition_ = 0;
    error_.clear();
    if (!mpv_) {
        fail("The video player could not start.");
        return;
    }
    if (path.empty()) {
        const char* args[] = {"stop", nullptr};
        mpv_command(mpv_, args);
        state_ = State::Empty;
        return;
    }
    state_ = State::Connecting;
    const std::string file = resolveMediaPath(path);
    // Named arguments: the same call on mpv 0.35 and later. A start position opens the file
    // there, so that nothing from before it is drawn.
    const std::optional<double> start = std::exchange(startPosition_, std::nullopt);
    const std::string startOption = start ? "start=" + std::to_string(*start) : std::string();
    std::vector<const char*> keys{"name", "url", "flags"};
    std::vector<const char*> values{"loadfile", file.c_str(), "replace"};
    if (start) {
        keys.push_back("options");
        values.push_back(startOption.c_str());
    }
    std::vector<mpv_node> items(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = const_cast<char*>(values[i]);
    }
    mpv_node_list list{static_cast<int>(items.size()), items.data(), const_cast<char**>(keys.data())};
    mpv_node command{};
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &list;
    mpv_node result{};
    if (const int rc = mpv_command_node(mpv_, &command, &result); rc < 0) {
        fail(mpv_error_string(rc));
        return;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i)
            if (std::string(result.u.list->keys[i]) == "playlist_entry_id" &&
                result.u.list->values[i].format == MPV_FORMAT_INT64)
                entryId_ = result.u.list->values[i].u.int64;
    }
    mpv_free_node_contents(&result);
    mpv_set_property_string(mpv_, "pause", paused_ ? "yes" : "no");
}

void MpvPlayer::setStartPosition(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) startPosition_ = seconds;
    else startPosition_.reset();
}

void MpvPlayer::setPaused(bool paused) {
    paused_ = paused;
    if (mpv_) mpv_set_property_string(mpv_, "pause", paused ? "yes" : "no");
}

void MpvPlayer::setVolume(int percent) {
    volume_ = std::clamp(percent, 0, 100);
    if (mpv_) mpv_set_property_string(mpv_, "volume", std::to_string(volume_).c_str());
}

std::string MpvPlayer::status() {
    pollEvents();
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
    pollEvents();
    switch (state_) {
        case State::Connecting:
            return pendingSeek_.value_or(0.0);
        case State::Playing: {
            if (seekTarget_) return *seekTarget_;
            double position = 0;
            if (mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0)
                lastPosition_ = position;
            return lastPosition_;
        }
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
    pollEvents();
    if (!std::isfinite(seconds)) return;
    if (seconds < 0) seconds = 0;
    switch (state_) {
        case State::Connecting:
            pendingSeek_ = seconds;
            break;
        case State::Playing:
            sendSeek(seconds);  // also from the end: playback goes on from the target
            break;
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
    const char* args[] = {"stop", nullptr};
    if (mpv_) mpv_command(mpv_, args);
    state_ = State::Stopped;
    pendingSeek_.reset();
    seekTarget_.reset();
    lastPosition_ = 0;
}

bool MpvPlayer::hasFailed() {
    pollEvents();
    return state_ == State::Failed;
}

std::string MpvPlayer::errorText() {
    pollEvents();
    return error_;
}

bool MpvPlayer::isFinished() {
    pollEvents();
    return state_ != State::Connecting && (state_ != State::Playing || atEnd());
}

void MpvPlayer::fitPicture(const char* widthProperty, const char* heightProperty) {
    std::int64_t width = 0, height = 0;
    if (mpv_get_property(mpv_, widthProperty, MPV_FORMAT_INT64, &width) < 0 ||
        mpv_get_property(mpv_, heightProperty, MPV_FORMAT_INT64, &height) < 0)
        return;
    double zoom = unstretchedZoom(static_cast<int>(width), static_cast<int>(height), area_.width(),
                                  area_.height());
    mpv_set_property(mpv_, "video-zoom", MPV_FORMAT_DOUBLE, &zoom);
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
