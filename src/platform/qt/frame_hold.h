// Where playback holds short of a point that the screen may move the position at (the end of a
// window whose outcome jumps, of a "play" segment, of a scene or movie), so that no frame from
// after it shows before the screen has acted. mpv tells the position of each frame as it shows
// it, and on a busy machine shows two frames a few milliseconds apart at times: so playback is
// paused already on the frame before the last one at or before the point, while the position
// goes on reading the frames that would have shown for the rest of their time; then it reads the
// time at which the first frame past the point would have shown, so the screen sees the point
// passed as it would have without the hold.
#pragma once

#include <cstdint>
#include <optional>

namespace tarvo::qt {

class FrameHold {
public:
    // nullopt (or a point at or before 0): none. Returns true when a hold in force ends with
    // it: the held frame is no longer the last before the point, and playback goes on.
    bool setPoint(std::optional<double> point);
    const std::optional<double>& point() const { return point_; }
    // The frame at position shows (frameSeconds long), seen at nowMs. True when playback is to
    // hold on it from now on: it is one of the last two at or before the point.
    bool holdsOn(double position, double frameSeconds, std::int64_t nowMs);
    bool held() const { return held_; }
    // When the position passes the point while held and not still (a wake-up is due then), else
    // nullopt.
    std::optional<std::int64_t> passesAtMs() const;
    // The position to report for mpv's position at nowMs: the held frame and those that would
    // have followed it, each for its time, then the first past the point; after a hold that
    // ended, no less than that until mpv tells of a later frame.
    double position(double mpvPosition, std::int64_t nowMs);
    // A seek, a new file or a stop: nothing held, nothing kept from before; the point stays.
    void restart();
    // The pause of the game or the screen: while still, a held position stands where it is, as
    // playback would; afterwards it goes on with the rest of its frames' time.
    void setStill(bool still, std::int64_t nowMs);

private:
    // How many frames after position the first one past the point comes: 1 for the last frame
    // at or before it, 0 when position is past it already.
    int framesToPass(double position, double frameSeconds) const;

    std::optional<double> point_;
    bool held_ = false;
    double heldFrame_ = 0, frameSeconds_ = 0;
    int framesToPass_ = 0;
    std::int64_t heldAt_ = 0;
    std::int64_t passesAt_ = 0;
    std::optional<double> floor_;  // the position reported when a hold ended
    std::optional<std::int64_t> stillSince_;
};

}  // namespace tarvo::qt
