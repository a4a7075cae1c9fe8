/*
 * Plays one media file at a time on a clock that the caller moves. setURL() only notes the path;
 * the next pass(), which serves both advance() and skip(), opens it, and later passes move
 * position_ and mark a picture as due. Pictures are decoded at the end of an advance or on a
 * restore, so seeks, pauses and skips meet in position_, seekPending_ and skipped_. Sound is
 * counted from the running total clockNs_, which neither a new URL nor a restored state sets back.
 */
#include "platform/retro/ffmpeg_player.h"
#include "platform/retro/stream_pool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/media_path.h"
#include "platform/retro/sound_stream.h"
#include "platform/retro/video_stream.h"

namespace tarvo::retro {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;
// Sound not taken by the core is kept this long at most.
constexpr std::size_t kMostKeptSamples = 2 * kAudioRate * 2;

// Frames of sound in the first `ns` of the clock, without overflow over any length of play.
std::int64_t soundFramesIn(std::int64_t ns) {
    // Whole seconds and the rest are scaled apart: 1.5 s gives 48000 + 24000 = 72000 frames.
    // Multiplying first would overflow 64 bits after some 53 hours of clock.
    return ns / kNsPerSecond * kAudioRate + ns % kNsPerSecond * kAudioRate / kNsPerSecond;
}

FrameRate fraction(AVRational rate) {
    if (rate.num <= 0 || rate.den <= 0) return {};
    return {rate.num, rate.den};
}

}  // namespace

FfmpegPlayer::FfmpegPlayer() = default;
FfmpegPlayer::~FfmpegPlayer() { release(); }

void FfmpegPlayer::release() {
    if (pool_ && video_) pool_->give(file_, OpenStreams{std::move(video_), std::move(sound_)});
    video_.reset();
    sound_.reset();
}

// Leaves paused_, volume_, startPosition_, the clock and the untaken sound alone, since they
// outlast a URL.
void FfmpegPlayer::reset() {
    release();
    state_ = State::Empty;
    error_.clear();
    position_ = 0;
    seekPending_ = false;
    pendingSeek_.reset();
    openAt_.reset();
}

void FfmpegPlayer::setURL(const std::string& path) {
    reset();
    url_ = path;
    // The start position serves one URL: it moves to openAt_ here, after reset() has cleared that,
    // and the next setURL() starts at 0 unless a new one is set.
    openAt_ = std::exchange(startPosition_, std::nullopt);
    state_ = path.empty() ? State::Empty : State::Connecting;
}

void FfmpegPlayer::open() {
    const std::string file = platform::resolveMediaPath(url_);
    if (OpenStreams kept = pool_ ? pool_->take(file) : OpenStreams{}; kept.video) {
        video_ = std::move(kept.video);
        sound_ = std::move(kept.sound);
    } else {
        auto video = std::make_unique<VideoStream>(file);
        if (!video->isOpen()) {
            fail(video->problem());
            return;
        }
        video_ = std::move(video);
        auto sound = std::make_unique<SoundStream>(file);
        if (sound->isOpen()) sound_ = std::move(sound);
    }
    file_ = file;
    state_ = State::Playing;
    // A seek asked for while connecting wins over the start position: with a start at 30 and a
    // seek to 12, a 40 s file opens at 12. The clamp needs video_ in place, as duration() reads 0
    // without it.
    const double start = pendingSeek_ ? *pendingSeek_ : openAt_.value_or(0.0);
    position_ = std::clamp(start, 0.0, duration());
    pendingSeek_.reset();
    openAt_.reset();
    seekPending_ = true;
}

void FfmpegPlayer::fail(const std::string& cause) {
    video_.reset();
    sound_.reset();
    state_ = State::Failed;
    error_ = cause;
    position_ = 0;
    pendingSeek_.reset();
    openAt_.reset();
}

double FfmpegPlayer::duration() const { return video_ ? video_->duration() : 0; }

void FfmpegPlayer::advance(std::int64_t nanoseconds) { pass(nanoseconds, true); }

void FfmpegPlayer::skip(std::int64_t nanoseconds) { pass(nanoseconds, false); }

void FfmpegPlayer::pass(std::int64_t nanoseconds, bool decode) {
    nanoseconds = std::max<std::int64_t>(nanoseconds, 0);
    clockNs_ += nanoseconds;
    const std::int64_t total = soundFramesIn(clockNs_);
    // The difference of two totals carries the rounding along: steps of 16666666 ns give 799
    // frames, then 800, because the totals are 799 and 1599.
    const std::int64_t frames = total - soundFrames_;
    soundFrames_ = total;

    const double from = position_;
    bool playing = false;
    if (state_ == State::Connecting) {
        open();  // the opening frame shows the first picture; playing starts with the next
    } else if (state_ == State::Playing && !paused_ && position_ < duration()) {
        playing = true;
        position_ = std::min(duration(), position_ + static_cast<double>(nanoseconds) / kNsPerSecond);
        seekPending_ = true;
    }
    // seekPending_ stays set on this path, so the next advance() still decodes the picture;
    // skipped_ tells showAt() that time passed unseen.
    if (!decode) {
        produceSound(from, frames, false);
        if (sound_) sound_->resync();
        skipped_ = true;
        return;
    }
    produceSound(from, frames, playing);
    // Without a move or a seek the flag is false, so a paused or ended video holds its picture and
    // decodes no new one.
    if (state_ == State::Playing && std::exchange(seekPending_, false)) {
        video_->showAt(position_, std::exchange(skipped_, false));
        position_ = std::min(position_, duration());  // an end found only by decoding to it
    }
}

void FfmpegPlayer::produceSound(double from, std::int64_t frames, bool playing) {
    if (frames <= 0) return;
    if (playing && sound_) {
        // As loud as the desktop program's player at the same volume (a cubic curve).
        const double level = volume_ / 100.0;
        sound_->read(from, frames, level * level * level, produced_);
    } else {
        produced_.resize(produced_.size() + static_cast<std::size_t>(frames) * 2, 0);
    }
    // The oldest samples go first; the limit is 192000, 2 s of stereo, and even, so left and right
    // keep their places.
    if (produced_.size() > kMostKeptSamples)
        produced_.erase(produced_.begin(), produced_.end() - static_cast<std::ptrdiff_t>(kMostKeptSamples));
}

void FfmpegPlayer::takeAudio(std::vector<std::int16_t>& into) {
    into.clear();
    std::swap(into, produced_);
}

VideoFrame FfmpegPlayer::frame() const {
    if (state_ != State::Playing || !video_ || !video_->hasPicture()) return {};
    return VideoFrame{video_->pixels(), video_->width(), video_->height(),
                      static_cast<std::size_t>(video_->width()) * sizeof(std::uint32_t)};
}

FrameRate FfmpegPlayer::frameRate() const { return video_ ? fraction(video_->frameRate()) : FrameRate{}; }

std::string FfmpegPlayer::status() {
    switch (state_) {
        case State::Empty: return platform::kStatusReady;
        case State::Connecting: return platform::kStatusConnecting;
        // The end is read from the position and is no state of its own, so a seek back from the
        // end resumes playing without reopening the file.
        case State::Playing: return position_ >= duration() ? platform::kStatusEnded : platform::kStatusPlaying;
        case State::Stopped: return platform::kStatusStopped;
        case State::Failed: return platform::kStatusError;
    }
    return platform::kStatusError;
}

double FfmpegPlayer::currentPosition() {
    switch (state_) {
        case State::Connecting: return pendingSeek_.value_or(0.0);  // a seek reads back at once
        case State::Playing:
        case State::Stopped: return position_;
        case State::Empty:
        case State::Failed: return 0;
    }
    return 0;
}

void FfmpegPlayer::setCurrentPosition(double seconds) {
    if (!std::isfinite(seconds)) return;
    seconds = std::max(seconds, 0.0);
    switch (state_) {
        // The length is not known yet, so the upper limit is applied by open().
        case State::Connecting: pendingSeek_ = seconds; break;
        case State::Playing:  // also from the end: playback goes on from the target
            position_ = std::min(seconds, duration());
            seekPending_ = true;
            break;
        case State::Stopped: position_ = seconds; break;  // kept, but nothing plays
        case State::Empty:
        case State::Failed: break;
    }
}

void FfmpegPlayer::stop() {
    if (state_ != State::Connecting && state_ != State::Playing) return;
    video_.reset();
    sound_.reset();
    state_ = State::Stopped;
    position_ = 0;
    seekPending_ = false;
    pendingSeek_.reset();
    openAt_.reset();
}

bool FfmpegPlayer::isFinished() {
    if (state_ == State::Playing) return position_ >= duration();
    // Empty, stopped and failed all count as finished, so a wait for the end also ends when a file
    // cannot be opened.
    return state_ != State::Connecting;
}

void FfmpegPlayer::setStartPosition(double seconds) {
    if (std::isfinite(seconds) && seconds > 0) startPosition_ = seconds;
    else startPosition_.reset();
}

void FfmpegPlayer::setPaused(bool paused) { paused_ = paused; }

void FfmpegPlayer::setVolume(int percent) { volume_ = std::clamp(percent, 0, 100); }

PlayerState FfmpegPlayer::saveState() const {
    PlayerState saved;
    saved.url = url_;
    saved.playback = state_;
    saved.position = position_;
    saved.pendingSeek = pendingSeek_;
    saved.openAt = openAt_;
    saved.startPosition = startPosition_;
    saved.error = error_;
    saved.paused = paused_;
    saved.volume = volume_;
    return saved;
}

// Sets the fields itself instead of calling setURL(), which would use up startPosition_. The clock
// and the untaken sound run on, as they are not in the saved state.
void FfmpegPlayer::restoreState(const PlayerState& saved) {
    reset();
    url_ = saved.url;
    startPosition_ = saved.startPosition;
    paused_ = saved.paused;
    volume_ = std::clamp(saved.volume, 0, 100);
    switch (saved.playback) {
        case State::Empty: break;
        case State::Connecting:
            state_ = State::Connecting;
            pendingSeek_ = saved.pendingSeek;
            openAt_ = saved.openAt;
            break;
        case State::Playing:
            state_ = State::Connecting;
            pendingSeek_ = std::isfinite(saved.position) ? std::max(saved.position, 0.0) : 0.0;
            open();  // at once, so that the saved frame shows with the next picture
            // open() may have failed, leaving video_ null. With the picture decoded here, the flag
            // is cleared so that the next advance() does not decode the same position again.
            if (state_ == State::Playing) {
                video_->showAt(position_);
                seekPending_ = false;
            }
            break;
        case State::Stopped:
            state_ = State::Stopped;
            position_ = saved.position;
            break;
        case State::Failed:
            state_ = State::Failed;
            error_ = saved.error;
            break;
    }
}

}  // namespace tarvo::retro
