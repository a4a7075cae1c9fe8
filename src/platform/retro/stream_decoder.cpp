#include "platform/retro/stream_decoder.h"

#include <cmath>
#include <limits>

#include "platform/picture_limit.h"

namespace tarvo::retro {
namespace {
// Lifts every message of a context past the most verbose level FFmpeg prints (TRACE), within
// the byte that its default callback keeps of a level.
constexpr int kQuietLogOffset = 2 * AV_LOG_TRACE;
}  // namespace

StreamDecoder::StreamDecoder(const std::string& path, Kind kind) : file_(path), packet_(av_packet_alloc()) {
    if (!file_.isOpen()) {
        problem_ = file_.problem();
        return;
    }
    AVFormatContext* format = file_.format();
    if (kind == Kind::Video) {
        stream_ = file_.video();
    } else {
        const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, file_.video()->index, nullptr, 0);
        if (index < 0) {
            problem_ = "it has no sound";
            return;
        }
        stream_ = format->streams[index];
    }
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i] != stream_) format->streams[i]->discard = AVDISCARD_ALL;

    const AVCodec* decoder = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!decoder) {
        problem_ = kind == Kind::Video ? "its picture is in a format that the player cannot decode"
                                       : "its sound is in a format that the player cannot decode";
        return;
    }
    codec_.reset(avcodec_alloc_context3(decoder));
    if (!codec_ || !packet_ || avcodec_parameters_to_context(codec_.get(), stream_->codecpar) < 0) {
        problem_ = "out of memory";
        return;
    }
    codec_->pkt_timebase = stream_->time_base;
    // The decoder's complaints about damaged data stay out of the front end's output: only this
    // context is quietened, FFmpeg's level for the whole process is the front end's.
    codec_->log_level_offset = kQuietLogOffset;
    if (kind == Kind::Video) {
        // libavcodec allocates no frame beyond the player's limit, whatever the stream turns to.
        codec_->max_pixels = platform::kMaxPicturePixels;
        codec_->thread_count = kDecoderThreads;
        codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    if (const int rc = avcodec_open2(codec_.get(), decoder, nullptr); rc < 0)
        problem_ = "its " + std::string(kind == Kind::Video ? "picture" : "sound") + " cannot be decoded (" +
                   av::avError(rc) + ")";
}

double StreamDecoder::secondsOf(std::int64_t stamp) const {
    if (stamp == AV_NOPTS_VALUE) return std::numeric_limits<double>::quiet_NaN();
    // With a time base of 1/90000 and an origin of 0.5, stamp 90000 is at 0.5 seconds.
    // seekBefore() adds the origin back.
    return static_cast<double>(stamp) * av_q2d(stream_->time_base) - file_.origin();
}

bool StreamDecoder::next(AVFrame& frame) {
    if (ended_ || !codec_) return false;
    for (;;) {
        // Receiving comes before reading because one packet can yield several frames; only EAGAIN
        // means that the decoder needs more input.
        const int received = avcodec_receive_frame(codec_.get(), &frame);
        if (received == 0) return true;
        if (received != AVERROR(EAGAIN)) break;  // the end, or an error that ends the stream
        if (draining_) break;
        const int read = av_read_frame(file_.format(), packet_.get());
        if (read < 0) {
            draining_ = true;
            // The null packet starts draining: frames held back for reordering come out of the
            // next receives. A read error ends the stream in the same way.
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        if (packet_->stream_index == stream_->index) {
            const double start = secondsOf(packet_->pts);
            codec_->skip_frame = start < skipBefore_ ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;  // NaN: never
            // A damaged packet is skipped: the decoder goes on with the next.
            avcodec_send_packet(codec_.get(), packet_.get());
        }
        av_packet_unref(packet_.get());
    }
    ended_ = true;
    return false;
}

bool StreamDecoder::seekBefore(double seconds) {
    if (!codec_) return false;
    const double base = av_q2d(stream_->time_base);
    const double at = std::max(0.0, seconds) + file_.origin();
    // Rounding down keeps the stamp from passing the target: 0.99 seconds at a base of 1/25 is
    // 24.75, so 24.
    std::int64_t stamp = static_cast<std::int64_t>(std::floor(at / base));
    if (stream_->start_time != AV_NOPTS_VALUE && stamp < stream_->start_time) stamp = stream_->start_time;
    const int rc = av_seek_frame(file_.format(), stream_->index, stamp, AVSEEK_FLAG_BACKWARD);
    if (rc < 0) return seekToStart();
    restart();
    return true;
}

bool StreamDecoder::seekToStart() {
    if (!codec_) return false;
    int rc = av_seek_frame(file_.format(), -1, 0, AVSEEK_FLAG_BYTE | AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        const std::int64_t start = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
        rc = av_seek_frame(file_.format(), stream_->index, start, AVSEEK_FLAG_BACKWARD);
    }
    // This runs even when both seeks fail: decoding then goes on from where the demuxer stands,
    // and only the result tells.
    restart();
    return rc >= 0;
}

void StreamDecoder::restart() {
    // Without the flush, frames from before the seek would still come out, and a drained decoder
    // would accept no new packets.
    avcodec_flush_buffers(codec_.get());
    draining_ = ended_ = false;
}

}  // namespace tarvo::retro
