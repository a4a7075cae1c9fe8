#include "platform/qt/frame_hold.h"

#include <cmath>

namespace tarvo::qt {
namespace {
// Frame times and script times are written with a few decimals: a frame this close after the
// point counts as at it.
constexpr double kSlack = 1e-4;
}  // namespace

bool FrameHold::isLastBefore(double position, double frameSeconds) const {
    return point_ && position <= *point_ + kSlack && position + frameSeconds > *point_ + kSlack;
}

bool FrameHold::setPoint(std::optional<double> point) {
    if (point && !(std::isfinite(*point) && *point > 0)) point.reset();
    if (point == point_) return false;
    point_ = point;
    if (!held_ || isLastBefore(heldFrame_, frameSeconds_)) return false;
    held_ = false;
    floor_ = heldFrame_ + frameSeconds_;
    return true;
}

bool FrameHold::holdsOn(double position, double frameSeconds, std::int64_t nowMs) {
    if (held_ || frameSeconds <= 0 || !isLastBefore(position, frameSeconds)) return false;
    held_ = true;
    heldFrame_ = position;
    frameSeconds_ = frameSeconds;
    passesAt_ = nowMs + static_cast<std::int64_t>(std::ceil(frameSeconds * 1000));
    floor_.reset();
    return true;
}

std::optional<std::int64_t> FrameHold::passesAtMs() const {
    if (!held_) return std::nullopt;
    return passesAt_;
}

double FrameHold::position(double mpvPosition, std::int64_t nowMs) {
    if (held_) return nowMs >= passesAt_ ? heldFrame_ + frameSeconds_ : heldFrame_;
    if (floor_ && mpvPosition <= heldFrame_) return *floor_;
    floor_.reset();
    return mpvPosition;
}

void FrameHold::restart() {
    held_ = false;
    floor_.reset();
}

}  // namespace tarvo::qt
