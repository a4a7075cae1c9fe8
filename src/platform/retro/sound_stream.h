// The sound of the core's player: decodes a file's best sound stream and resamples it to
// interleaved 16-bit stereo at the player's one rate, lined up with the positions asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/retro/stream_decoder.h"

struct SwrContext;

namespace tarvo::retro {

class SoundStream {
public:
    explicit SoundStream(const std::string& path);
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    bool isOpen() const { return decoder_.isOpen(); }
    // Appends `frames` stereo frames of the sound from `seconds` on, scaled by `gain` (0 to 1):
    // the sound that follows the last read when `seconds` is where it ended, else the sound
    // found afresh at `seconds`. Silence where the stream has none (before it starts, after it
    // ends).
    void read(double seconds, std::int64_t frames, double gain, std::vector<std::int16_t>& out);
    // The next read finds its sound afresh, wherever it asks.
    void resync() { synced_ = false; }

private:
    void seek(double seconds);
    bool decodeMore();
    bool fitResampler(const AVFrame& frame);
    std::size_t available() const { return (fifo_.size() - head_) / 2; }

    StreamDecoder decoder_;
    FramePtr frame_;
    SwrContext* resampler_ = nullptr;
    int inRate_ = 0, inFormat_ = -1;
    AVChannelLayout inLayout_{};
    std::vector<std::int16_t> fifo_;  // stereo frames from head_ on, waiting to be read
    std::size_t head_ = 0;
    bool synced_ = false;
    double nextSeconds_ = 0;  // where the sound at head_ belongs
    bool aligning_ = false;   // after a seek: the first frame decides what to drop or pad
    double alignTo_ = 0;
    std::int64_t dropFrames_ = 0;
};

}  // namespace tarvo::retro
