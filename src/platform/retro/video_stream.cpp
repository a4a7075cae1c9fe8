#include "platform/retro/video_stream.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/media_seek.h"
#include "platform/picture_limit.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace tarvo::retro {
namespace {

// A frame that begins this little after a position is taken to begin at it (time stamps in
// a stream's time base against positions counted in seconds).
constexpr double kEpsilon = 1e-6;
// Up to this far ahead of the current picture, decoding on is never slower than a seek.
constexpr double kForwardReachSeconds = 1.0;
// A seek that lands after its target starts again twice as early, at least this much.
constexpr double kLeastRetryLead = 0.5;
// Pictures kept of those shown: run-ahead goes back one or two frames, rewind a frame at a time.
constexpr std::size_t kKeptPictures = 8;
constexpr std::size_t kMostKeptBytes = 32u << 20;

}  // namespace

VideoStream::VideoStream(const std::string& path) :
    decoder_(path, StreamDecoder::Kind::Video), shown_(av_frame_alloc()), next_(av_frame_alloc()) {
    if (!isOpen()) return;
    const AVRational rate = frameRate();
    frameSeconds_ = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.04;
    seekLead_ = platform::seekOffsetFor(path);
}

VideoStream::~VideoStream() { sws_freeContext(scaler_); }

double VideoStream::duration() const {
    if (!isOpen()) return 0;
    const AVFormatContext* format = decoder_.file().format();
    const double claimed = format->duration != AV_NOPTS_VALUE && format->duration > 0
                               ? static_cast<double>(format->duration) / AV_TIME_BASE
                               : std::numeric_limits<double>::infinity();
    return dataEnd_ ? std::min(claimed, *dataEnd_) : claimed;
}

AVRational VideoStream::frameRate() const {
    if (!isOpen()) return AVRational{0, 1};
    return av_guess_frame_rate(decoder_.file().format(), decoder_.stream(), nullptr);
}

bool VideoStream::decodeAhead() {
    if (hasNext_) return true;
    if (!decoder_.next(*next_)) {
        // Decoded on from a keyframe to the end: the last frame decoded is the file's last.
        if (decodedSinceSeek_) dataEnd_ = std::min(dataEnd_.value_or(std::numeric_limits<double>::infinity()), nextStart_ + frameSeconds_);
        return false;
    }
    ++decoded_;
    double start = decoder_.startOf(*next_);
    if (std::isnan(start)) start = hasShown_ ? shownStart_ + frameSeconds_ : 0;
    nextStart_ = start;
    decodedSinceSeek_ = true;
    hasNext_ = true;
    return true;
}

bool VideoStream::reachable(double seconds) const {
    if (!hasShown_ || seconds + kEpsilon < shownStart_) return false;
    if (seconds - shownStart_ <= kForwardReachSeconds) return true;
    // Further on, only when no keyframe lies between: a seek would decode from where this is.
    AVStream* stream = decoder_.stream();
    const double base = av_q2d(stream->time_base);
    const auto stamp = static_cast<std::int64_t>(std::floor((seconds + decoder_.file().origin()) / base));
    const int entry = av_index_search_timestamp(stream, stamp, AVSEEK_FLAG_BACKWARD);
    if (entry < 0) return false;
    const AVIndexEntry* key = avformat_index_get_entry(stream, entry);
    return key && decoder_.secondsOf(key->timestamp) <= shownStart_ + kEpsilon;
}

void VideoStream::seekExactly(double seconds) {
    ++seeks_;
    // A demuxer that seeks by searching time stamps can land after the target, even in a
    // later GOP or past the last keyframe (no frame follows): it starts again earlier, at
    // last from the first byte, which always holds.
    for (double lead = seekLead_;; lead = std::max(2 * lead, kLeastRetryLead)) {
        const double from = seconds - lead;
        if (from <= 0) decoder_.seekToStart();
        else decoder_.seekBefore(from);
        hasShown_ = hasNext_ = decodedSinceSeek_ = false;
        if (from <= 0 || (decodeAhead() && nextStart_ <= seconds + kEpsilon)) return;
    }
}

void VideoStream::showAt(double seconds, bool keepBefore) {
    if (!isOpen()) return;
    if (hasShown_ && seconds + kEpsilon < shownStart_ && showKept(seconds)) return;
    // Two frames' margin: the frame that shows at the target begins less than one before it.
    decoder_.skipUnreferencedBefore(seconds - 2 * frameSeconds_);
    const bool sought = !reachable(seconds);
    if (sought) seekExactly(seconds);
    const double keepFrom = seconds - static_cast<double>(kKeptPictures) * frameSeconds_;
    // The frames between are decoded but never converted: only the one shown is.
    while (decodeAhead() && (!hasShown_ || nextStart_ <= seconds + kEpsilon)) {
        if (sought && keepBefore && hasShown_ && shownStart_ >= keepFrom) {
            if (!converted_) convert();
            keep(nextStart_);
        }
        std::swap(shown_, next_);
        shownStart_ = nextStart_;
        hasShown_ = true;
        hasNext_ = converted_ = false;
    }
    if (!hasShown_) {
        pixels_.clear();  // nothing decodes: no picture rather than a stale one
        return;
    }
    if (!converted_) convert();
    keep(hasNext_ ? nextStart_ : std::numeric_limits<double>::infinity());
}

bool VideoStream::showKept(double seconds) {
    for (const KeptPicture& picture : kept_) {
        if (picture.start > seconds + kEpsilon || seconds + kEpsilon >= picture.end) continue;
        pixels_ = picture.pixels;
        width_ = picture.width;
        height_ = picture.height;
        converted_ = false;  // the pixels are no longer shown_'s
        return true;
    }
    return false;
}

void VideoStream::keep(double end) {
    if (pixels_.empty()) return;
    for (KeptPicture& picture : kept_)
        if (picture.start == shownStart_) {
            picture.end = end;
            return;
        }
    kept_.push_back(KeptPicture{shownStart_, end, pixels_, width_, height_});
    std::size_t bytes = 0;
    for (const KeptPicture& picture : kept_) bytes += picture.pixels.size() * sizeof(std::uint32_t);
    while (kept_.size() > 1 && (kept_.size() > kKeptPictures || bytes > kMostKeptBytes)) {
        bytes -= kept_.front().pixels.size() * sizeof(std::uint32_t);
        kept_.pop_front();
    }
}

void VideoStream::convert() {
    converted_ = true;
    pixels_.clear();  // no picture rather than a stale one, should this frame not convert
    const AVFrame& frame = *shown_;
    const auto format = static_cast<AVPixelFormat>(frame.format);
    // The opening refuses a video larger than the limit; a stream can still change its size
    // on the way, and such frames are not shown.
    if (frame.width <= 0 || frame.height <= 0 || format == AV_PIX_FMT_NONE ||
        platform::pictureSizeProblem(frame.width, frame.height))
        return;
    scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, format, frame.width, frame.height,
                                   AV_PIX_FMT_0RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    width_ = frame.width;
    height_ = frame.height;
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(pixels_.data()), nullptr, nullptr, nullptr};
    int strides[4] = {width_ * 4, 0, 0, 0};
    sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides);
}

}  // namespace tarvo::retro
