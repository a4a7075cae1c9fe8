/*
 * Delivers a file's sound as 16-bit stereo at kAudioRate, pulled by whoever reads. A read at a
 * position continues from the queue of converted samples, or seeks when the position has jumped,
 * then decodes until the queue holds enough. The first usable frame after a seek is lined up with
 * the wanted position by dropping sound or adding silence. The resampler is rebuilt whenever the
 * format of the decoded frames changes.
 */
#include "platform/retro/sound_stream.h"

#include <algorithm>
#include <cmath>

#include "platform/retro/ffmpeg_player.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace tarvo::retro {
namespace {

// A read further than this from where the last one ended finds its sound afresh.
constexpr double kResyncSeconds = 0.05;
// A seek starts decoding this much before its position and drops what comes before it: the
// first frame after a decoder's flush lacks its overlap with the one before (AAC, MP3) and
// would fade in.
constexpr double kSeekPreroll = 0.1;
// Silence put before a stream that starts late, at most (a hostile time stamp asks for hours).
constexpr std::int64_t kMostLeadingSilence = 5LL * kAudioRate;

}  // namespace

SoundStream::SoundStream(const std::string& path) :
    decoder_(path, StreamDecoder::Kind::Sound), frame_(av_frame_alloc()) {}

SoundStream::~SoundStream() {
    swr_free(&resampler_);
    av_channel_layout_uninit(&inLayout_);
}

// Appends exactly `frames` stereo frames to out, with silence for what the stream cannot supply.
void SoundStream::read(double seconds, std::int64_t frames, double gain, std::vector<std::int16_t>& out) {
    if (frames <= 0) return;
    // If the last read ended at 2.00 s, one at 2.03 carries on without a gap, and one at 2.10
    // seeks.
    if (!synced_ || std::abs(seconds - nextSeconds_) > kResyncSeconds) seek(seconds);
    while (available() < static_cast<std::size_t>(frames) && decodeMore()) {
    }
    const std::size_t taken = std::min(available(), static_cast<std::size_t>(frames));
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(frames) * 2, 0);
    for (std::size_t i = 0; i < taken * 2; ++i) {
        // Gain can push a sample out of range, and a bare cast would wrap: 30000 at gain 1.5 is
        // 45000 and becomes 32767.
        const long scaled = std::lround(fifo_[head_ + i] * gain);
        out[start + i] = static_cast<std::int16_t>(std::clamp<long>(scaled, -32768, 32767));
    }
    head_ += taken * 2;
    // Used samples are removed once they fill more than half the queue, so the rest is not moved
    // on every read.
    if (head_ * 2 > fifo_.size()) {
        fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    // Counted from the position asked for, even past the end of the stream, so steady reads there
    // do not seek again.
    nextSeconds_ = seconds + static_cast<double>(frames) / kAudioRate;
}

void SoundStream::seek(double seconds) {
    decoder_.seekBefore(seconds - kSeekPreroll);
    fifo_.clear();
    head_ = 0;
    if (resampler_) swr_init(resampler_);  // drops what it held back
    synced_ = aligning_ = true;
    alignTo_ = seconds;
    dropFrames_ = 0;
}

bool SoundStream::fitResampler(const AVFrame& frame) {
    AVChannelLayout layout{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame.ch_layout) == 0)
        av_channel_layout_default(&layout, std::max(1, frame.ch_layout.nb_channels));
    else if (av_channel_layout_copy(&layout, &frame.ch_layout) < 0)
        return false;
    // A matching resampler must be kept, since it holds sound back between frames; a new one for
    // each frame would lose that.
    if (resampler_ && frame.sample_rate == inRate_ && frame.format == inFormat_ &&
        av_channel_layout_compare(&layout, &inLayout_) == 0) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    swr_free(&resampler_);
    av_channel_layout_uninit(&inLayout_);
    // inLayout_ takes over whatever the local layout owns, so the local one is not released on
    // this path.
    inLayout_ = layout;
    inRate_ = frame.sample_rate;
    inFormat_ = frame.format;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (inRate_ <= 0 ||
        swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kAudioRate, &inLayout_,
                            static_cast<AVSampleFormat>(inFormat_), inRate_, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
        // Leaves the pointer null, so the next frame tries afresh.
        swr_free(&resampler_);
        return false;
    }
    return true;
}

// False means the decoder has no more frames. True may come with nothing added, and read() then
// simply asks again.
bool SoundStream::decodeMore() {
    if (!decoder_.next(*frame_)) return false;
    if (!fitResampler(*frame_)) return true;  // a frame that cannot be converted is left out
    if (aligning_) {
        aligning_ = false;
        const double start = decoder_.startOf(*frame_);
        if (!std::isnan(start)) {
            // A frame that starts 0.1 s before the target gives a negative offset, and that much
            // is dropped; one that starts later gets silence in front.
            const auto offset = static_cast<std::int64_t>(std::llround((start - alignTo_) * kAudioRate));
            if (offset > 0) fifo_.resize(fifo_.size() + static_cast<std::size_t>(std::min(offset, kMostLeadingSilence)) * 2, 0);
            else dropFrames_ = -offset;
        }
    }
    // An upper bound that includes held-back sound; the queue is trimmed to the real count below.
    const int room = swr_get_out_samples(resampler_, frame_->nb_samples);
    if (room <= 0) return true;
    const std::size_t at = fifo_.size();
    fifo_.resize(at + static_cast<std::size_t>(room) * 2);
    auto* out = reinterpret_cast<std::uint8_t*>(fifo_.data() + at);
    const int got = swr_convert(resampler_, &out, room, const_cast<const std::uint8_t**>(frame_->extended_data),
                                frame_->nb_samples);
    std::size_t kept = got > 0 ? static_cast<std::size_t>(got) : 0;
    // Dropping can span several frames: with 4410 to drop and 1024 a frame, four go whole and the
    // fifth loses 314.
    const auto dropped = static_cast<std::size_t>(std::min<std::int64_t>(dropFrames_, static_cast<std::int64_t>(kept)));
    dropFrames_ -= static_cast<std::int64_t>(dropped);
    fifo_.erase(fifo_.begin() + static_cast<std::ptrdiff_t>(at),
                fifo_.begin() + static_cast<std::ptrdiff_t>(at + dropped * 2));
    kept -= dropped;
    fifo_.resize(at + kept * 2);
    return true;
}

}  // namespace tarvo::retro
