// The mpv player's hold at a point (frame_hold.h) with all that it keeps of mpv: the end it gave
// mpv, the frame length, the pause of a seek from the hold, and the wake-up when the held
// position passes the point.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/qt/frame_hold.h"
#include "platform/qt/mpv_handle.h"

namespace tarvo::qt {

class MpvHold {
public:
    // A new file (frames of unknown length: no hold): no point, nothing held or kept, no end.
    void reset(mpv_handle* mpv);
    void setFrameSeconds(double seconds) { frameSeconds_ = seconds; }
    double frameSeconds() const { return frameSeconds_; }
    // mpv gets the point's end at the next applyEnd.
    void setPoint(std::optional<double> point);
    // Gives mpv the end for playback from `from` (nullopt: no end applies), when it changed.
    void applyEnd(mpv_handle* mpv, std::optional<double> from, double duration);
    bool hasEnd() const { return endSent_.has_value(); }
    // Another handle is shown, one that plays to no end of its own.
    void forgetEnd() { endSent_.reset(); }
    // Whether a position that mpv told is a frame's (at the hold's end it tells no frame's).
    bool isFrame(double position) const { return !endSent_ || FrameHold::isFrameBefore(position, *endSent_); }
    // mpv told of the frame at position; seeking: a seek is under way.
    void framed(double position, bool seeking);
    // mpv's eof-reached: whether it is the end of the file (else of the hold, or from before).
    bool fileEnded(bool reached, bool seeking);
    bool held() const { return frames_.held(); }
    // The position to report for mpv's (FrameHold::position).
    double position(double mpvPosition) { return frames_.position(mpvPosition, steadyMs()); }
    // A seek or a stop: nothing held.
    void restart();
    void setStill(bool still);
    // A seek from the hold keeps mpv paused until its target shows.
    void pauseForSeek() { pausedForSeek_ = true; }
    bool pausedForSeek() const { return pausedForSeek_; }
    // Ends that pause: whether there was one.
    bool endPauseForSeek() { return std::exchange(pausedForSeek_, false); }

private:
    void wakeWhenPassing() { wake_.set(frames_.passesAtMs()); }

    FrameHold frames_;
    double frameSeconds_ = 0;        // of the open file (0: unknown, no hold)
    std::optional<double> endSent_;  // mpv's end as last set (nullopt: none)
    bool endMovedSinceFrame_ = false;  // the end changed after mpv last told of a frame
    bool pausedForSeek_ = false;
    WakeAt wake_;  // when a held position passes the point
};

}  // namespace tarvo::qt
