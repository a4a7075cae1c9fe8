// Where playback holds at a point that the screen may move the position at (the end of a
// window whose outcome jumps, of a "play" segment, of a scene or movie), so that no frame from
// after it shows before the screen has acted. mpv itself stops there: its end is set just past
// the point, so it shows the last frame at or before it and then reports the end of the file,
// whatever the program's own thread is doing. Once mpv has told of that frame (or of the end),
// the position reads it for its time, and then the time at which the first frame past the point
// would have been told, so the screen sees the point passed as it would have without the hold.
// Moving the point on lets mpv play on from where it stopped; a seek plays on from its target.
#pragma once

#include <cstdint>
#include <optional>

namespace tarvo::qt {

class FrameHold {
public:
    // nullopt (or a point at or before 0): none. Returns true when a hold in force ends with
    // it: the held frame is no longer the last at or before the point, and playback goes on.
    bool setPoint(std::optional<double> point);
    const std::optional<double>& point() const { return point_; }
    // mpv's end for the point, from the position it shows or seeks to: just past the point
    // (frame times and script times are written with a few decimals: a frame this close after
    // it counts as at it). nullopt where no frame past the point can follow: no point, the
    // position is past it already, or the file ends within a frame of it (duration 0: unknown).
    std::optional<double> endFor(double position, double frameSeconds, double duration) const;
    // Whether mpv's told position is one that a frame showed at, while its end is `end`: at
    // the end of the file mpv tells the end, or the time of the sound decoded last.
    static bool isFrameBefore(double position, double end);
    // mpv told at atMs of the frame at position (each frameSeconds long). With its end in force
    // (ending), the last frame at or before the point holds.
    void frameTold(double position, double frameSeconds, std::int64_t atMs, bool ending);
    // mpv reported the end at nowMs: it stopped on the last frame at or before the point, which
    // holds, whether or not it told of that frame. Ignored while held.
    void stoppedAtEnd(double frameSeconds, std::int64_t nowMs);
    bool held() const { return held_; }
    // Whether the frame told last is one of the last two at or before the point (or none was
    // told since the last seek): where mpv stops at the point's end.
    bool toldNearPoint(double frameSeconds) const;
    // When the position passes the point while held and not still (a wake-up is due then), else
    // nullopt.
    std::optional<std::int64_t> passesAtMs() const;
    // The position to report for mpv's position at nowMs: the held frame for its time, then the
    // first past the point; after a hold that ended, no less than that until mpv tells of a
    // later frame.
    double position(double mpvPosition, std::int64_t nowMs);
    // A seek, a new file or a stop: nothing held, nothing told or kept from before; the point
    // stays.
    void restart();
    // The pause of the game or the screen: while still, a held position stands where it is, as
    // playback would; afterwards it goes on with the rest of its frame's time.
    void setStill(bool still, std::int64_t nowMs);

private:
    // How many frames after position the first one past the point comes: 1 for the last frame
    // at or before it, 0 when position is past it already.
    int framesToPass(double position, double frameSeconds) const;
    void hold(double frame, double frameSeconds, int framesToPass, std::int64_t passesAtMs);

    std::optional<double> point_;
    bool held_ = false;
    double heldFrame_ = 0, frameSeconds_ = 0;
    int framesToPass_ = 0;
    std::int64_t passesAt_ = 0;
    std::optional<double> floor_;  // the position reported when a hold ended
    std::optional<double> told_;   // the last frame mpv told of, and when
    std::int64_t toldAt_ = 0;
    std::optional<std::int64_t> stillSince_;
};

}  // namespace tarvo::qt
