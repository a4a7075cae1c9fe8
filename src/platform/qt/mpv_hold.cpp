#include "platform/qt/mpv_hold.h"

#include <string>

namespace tarvo::qt {

void MpvHold::reset(mpv_handle* mpv) {
    frames_ = FrameHold{};
    frameSeconds_ = 0;
    if (std::exchange(endSent_, std::nullopt) && mpv) mpv_set_property_string(mpv, "end", "none");
    pausedForSeek_ = false;
    wakeWhenPassing();
}

void MpvHold::setPoint(std::optional<double> point) {
    if (frames_.setPoint(point)) wakeWhenPassing();  // ended: mpv plays on from where it stood
}

void MpvHold::applyEnd(mpv_handle* mpv, std::optional<double> from, double duration) {
    const std::optional<double> end = from ? frames_.endFor(*from, frameSeconds_, duration) : std::nullopt;
    if (end == endSent_ || !mpv) return;
    endSent_ = end;
    endMovedSinceFrame_ = true;
    mpv_set_property_string(mpv, "end", end ? std::to_string(*end).c_str() : "none");
}

void MpvHold::framed(double position, bool seeking) {
    endMovedSinceFrame_ = false;
    const bool held = frames_.held();
    frames_.frameTold(position, frameSeconds_, steadyMs(), endSent_ && !seeking);
    if (frames_.held() != held) wakeWhenPassing();
}

bool MpvHold::fileEnded(bool reached, bool seeking) {
    if (!reached || !endSent_) return reached;
    if (seeking) return false;  // told of an end from before the seek: read afresh after it
    if (frames_.toldNearPoint(frameSeconds_)) {
        // mpv stopped at the hold's end, not at the file's: the screen sees the point passed
        // once the frame shown has had its time.
        frames_.stoppedAtEnd(frameSeconds_, steadyMs());
        wakeWhenPassing();
        return false;
    }
    // The file ends short of the point (its length was told wrong), unless this is the end of
    // an earlier point, moved on since: mpv plays on towards the new one.
    return !endMovedSinceFrame_;
}

void MpvHold::restart() {
    frames_.restart();
    wakeWhenPassing();
}

void MpvHold::setStill(bool still) {
    frames_.setStill(still, steadyMs());
    wakeWhenPassing();
}

}  // namespace tarvo::qt
