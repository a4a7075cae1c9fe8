// The picture of the core's player: decodes a file's video stream to the frame that a position
// shows, as XRGB8888 pixels at the video's own size.
#pragma once

#include <deque>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/retro/stream_decoder.h"

struct SwsContext;

namespace tarvo::retro {

class VideoStream {
public:
    explicit VideoStream(const std::string& path);
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    bool isOpen() const { return decoder_.isOpen(); }
    const std::string& problem() const { return decoder_.problem(); }
    // The length of the file in seconds: where the picture ends once decoding has reached it
    // (a header can claim more than the file holds), else the container's, else infinity.
    double duration() const;
    AVRational frameRate() const;

    // Makes the current picture the frame shown at `seconds`: the last frame that begins at
    // or before it (the first frame for a position before it). Decodes forward from the
    // current picture when the target lies in reach, else seeks exactly: to the keyframe
    // before the target, then decodes forward without converting the frames between (except,
    // with keepBefore, the few just before the target, which a rewind asks for next).
    // The last few pictures shown are kept: a position that one of them shows, behind the
    // current picture, shows it again without a seek (a state restored a frame or two back).
    void showAt(double seconds, bool keepBefore = false);
    bool hasPicture() const { return !pixels_.empty(); }
    const std::uint32_t* pixels() const { return pixels_.data(); }
    int width() const { return width_; }
    int height() const { return height_; }

    // For the benchmark and tests: how many exact seeks and decoded frames so far.
    int seeks() const { return seeks_; }
    std::int64_t decodedFrames() const { return decoded_; }

private:
    struct KeptPicture {
        double start = 0, end = 0;  // the positions it shows: [start, end)
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
    };
    bool showKept(double seconds);
    void keep(double end);  // the current picture, as the frame of shown_
    bool decodeAhead();  // fills next_; false at the end
    bool reachable(double seconds) const;
    void seekExactly(double seconds);
    void convert();

    StreamDecoder decoder_;
    FramePtr shown_;    // the frame of the current picture (also before conversion)
    FramePtr next_;     // decoded, not yet shown
    bool hasShown_ = false, hasNext_ = false, converted_ = false;
    double shownStart_ = 0, nextStart_ = 0;
    bool decodedSinceSeek_ = false;
    std::optional<double> dataEnd_;  // where the last frame ends, once decoding reached it
    double frameSeconds_ = 0;
    double seekLead_ = 0;
    SwsContext* scaler_ = nullptr;
    std::vector<std::uint32_t> pixels_;
    std::deque<KeptPicture> kept_;  // oldest first
    int width_ = 0, height_ = 0;
    int seeks_ = 0;
    std::int64_t decoded_ = 0;
};

}  // namespace tarvo::retro
