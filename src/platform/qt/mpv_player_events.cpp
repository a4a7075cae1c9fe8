// What the mpv player hangs on its handle and reads from it: the observers and the hook, the
// drain of mpv's events, and the seeks whose replies that drain counts.
#include <mpv/client.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "platform/media_path.h"
#include "platform/qt/mpv_player.h"
#include "platform/qt/mpv_setup.h"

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

}  // namespace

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
    // The target's end goes first: mpv may start the seek before it takes an end sent after it,
    // and an end still before the target (the hold's, which the player stands at) cuts the exact
    // seek short, at the keyframe before the target or the frame held, and plays on from there.
    applyEnd();
    if (mpv_command_async(mpv(), kSeekReply, args) >= 0) ++seek_.inFlight;
    else seek_.target.reset();
}

}  // namespace tarvo::qt
