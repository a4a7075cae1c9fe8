// One stream of a video file, opened safely (platform/av/media_file.h) and decoded with
// libavcodec: what the picture and the sound of the core's player share. Each stream has a
// demuxer of its own over its own opening of the file, so that the picture and the sound seek
// and read ahead independently, and every other stream of the file is discarded.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/av/media_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tarvo::retro {

struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct CodecFree {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// libavcodec's threads for one picture decoder, chosen with bench_retro_media (far seeks and
// the CPU of a second of play, by thread count): four keep a far seek near one frame's time at
// a cost of a few percent of one core.
inline constexpr int kDecoderThreads = 4;

class StreamDecoder {
public:
    // The file's video stream, or its best sound stream (none: problem() says so).
    enum class Kind { Video, Sound };
    StreamDecoder(const std::string& path, Kind kind);

    bool isOpen() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }
    AVStream* stream() const { return stream_; }
    AVCodecContext* codec() const { return codec_.get(); }
    av::MediaFile& file() { return file_; }
    const av::MediaFile& file() const { return file_; }

    // Seconds from the start of the file of a time stamp of the stream (NaN for none).
    double secondsOf(std::int64_t stamp) const;
    // Where a decoded frame begins, in seconds from the start of the file (NaN when unknown).
    double startOf(const AVFrame& frame) const { return secondsOf(frame.best_effort_timestamp); }

    // The next decoded frame into `frame`: true, or false at the end of the stream (or on an
    // error that ends it).
    bool next(AVFrame& frame);
    // Goes to the last keyframe at or before `seconds` (the start of the file when there is
    // none), drops what the decoder holds and starts again from there. False when the
    // demuxer cannot seek.
    bool seekBefore(double seconds);
    // Goes back to the first byte of the file (where the demuxer cannot seek by bytes, to the
    // stream's first time stamp).
    bool seekToStart();
    bool atEnd() const { return ended_; }
    // Frames that begin before `seconds` and that no other frame refers to are not decoded at
    // all (B-frames on the way from a keyframe to a seek's target): nothing shows them.
    void skipUnreferencedBefore(double seconds) { skipBefore_ = seconds; }

private:
    void restart();

    av::MediaFile file_;
    std::string problem_;
    AVStream* stream_ = nullptr;
    std::unique_ptr<AVCodecContext, CodecFree> codec_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
    double skipBefore_ = 0;
    bool draining_ = false;  // the demuxer has ended: the decoder gives what it still holds
    bool ended_ = false;
};

}  // namespace tarvo::retro
