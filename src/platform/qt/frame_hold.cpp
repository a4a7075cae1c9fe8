/*
 * Works out which frame is the last at or before a point and when the next would be due, and
 * reports positions to match. frameTold or stoppedAtEnd begins a hold, position() reads it against
 * the caller's clock, and setPoint or restart ends it. Times in the video are in seconds, clock
 * times in milliseconds.
 */
#include "platform/qt/frame_hold.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvo::qt {
namespace {
// A frame this close after the point counts as at it.
constexpr double kSlack = 1e-4;
}  // namespace

int FrameHold::framesToPass(double position, double frameSeconds) const {
    if (!point_ || frameSeconds <= 0 || position > *point_ + kSlack) return 0;
    // With the point at 10.0 and frames of 0.04 s, position 9.96 gives 2 and 10.0 gives 1. The
    // slack keeps rounding from losing a frame that lies on the point.
    return static_cast<int>(std::floor((*point_ + kSlack - position) / frameSeconds)) + 1;
}

bool FrameHold::setPoint(std::optional<double> point) {
    if (point && !(std::isfinite(*point) && *point > 0)) point.reset();
    if (point == point_) return false;
    point_ = point;
    if (!held_ || framesToPass(heldFrame_, frameSeconds_) == framesToPass_) return false;
    held_ = false;
    // For a frame held at 10.0 with 0.04 s frames, the floor is 10.04, which the screen may have
    // read already.
    floor_ = heldFrame_ + framesToPass_ * frameSeconds_;
    return true;
}

std::optional<double> FrameHold::endFor(double position, double frameSeconds, double duration) const {
    if (!point_ || frameSeconds <= 0 || position > *point_ + kSlack) return std::nullopt;
    if (duration > 0 && *point_ + frameSeconds >= duration) return std::nullopt;
    return *point_ + kSlack;
}

// A frame on the point lies a full kSlack before the end and passes; half of that is left for
// rounding.
bool FrameHold::isFrameBefore(double position, double end) { return position < end - kSlack / 2; }

void FrameHold::hold(double frame, double frameSeconds, int framesToPass, std::int64_t passesAtMs) {
    held_ = true;
    heldFrame_ = frame;
    frameSeconds_ = frameSeconds;
    framesToPass_ = framesToPass;
    passesAt_ = passesAtMs;
    floor_.reset();
}

void FrameHold::frameTold(double position, double frameSeconds, std::int64_t atMs, bool ending) {
    told_ = position;
    toldAt_ = atMs;
    if (held_ || !ending || frameSeconds <= 0 || framesToPass(position, frameSeconds) != 1) return;
    // Rounded up so the frame is never cut short: 33.37 ms becomes 34.
    hold(position, frameSeconds, 1, atMs + static_cast<std::int64_t>(std::ceil(frameSeconds * 1000)));
}

void FrameHold::stoppedAtEnd(double frameSeconds, std::int64_t nowMs) {
    if (held_ || frameSeconds <= 0 || !point_) return;
    if (!told_) return hold(*point_, frameSeconds, 1, nowMs);
    // The frames from the one told last up to the last one at or before the point, each for its
    // time after that was told.
    const int frames = framesToPass(*told_, frameSeconds);
    const auto passes = toldAt_ + static_cast<std::int64_t>(std::ceil(frames * frameSeconds * 1000));
    // Told 9.92 with the point at 10.0 and 0.04 s frames, three frames remain: 10.0 is held and
    // passes 120 ms after the telling. If the told frame is past the point already, it is held
    // itself and nothing is added.
    hold(*told_ + std::max(frames - 1, 0) * frameSeconds, frameSeconds, std::min(frames, 1), passes);
}

bool FrameHold::toldNearPoint(double frameSeconds) const {
    if (!told_) return true;
    const int frames = framesToPass(*told_, frameSeconds);
    return frames >= 1 && frames <= 2;
}

std::optional<std::int64_t> FrameHold::passesAtMs() const {
    if (!held_ || stillSince_) return std::nullopt;
    return passesAt_;
}

double FrameHold::position(double mpvPosition, std::int64_t nowMs) {
    if (stillSince_) nowMs = std::min(nowMs, *stillSince_);
    if (held_) return nowMs >= passesAt_ ? heldFrame_ + framesToPass_ * frameSeconds_ : heldFrame_;
    // Keeps the position from stepping back while mpv still tells the held frame or an earlier
    // one.
    if (floor_ && mpvPosition <= heldFrame_) return *floor_;
    floor_.reset();
    return mpvPosition;
}

void FrameHold::setStill(bool still, std::int64_t nowMs) {
    if (still == stillSince_.has_value()) return;
    if (still) {
        stillSince_ = nowMs;
        return;
    }
    const std::int64_t stood = nowMs - *std::exchange(stillSince_, std::nullopt);
    // Moves the deadline by the time stood still, so the held frame keeps the rest of its time.
    passesAt_ += stood;
}

void FrameHold::restart() {
    held_ = false;
    floor_.reset();
    told_.reset();
}

}  // namespace tarvo::qt
