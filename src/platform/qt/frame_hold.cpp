#include "platform/qt/frame_hold.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tarvo::qt {
namespace {
// Frame times and script times are written with a few decimals: a frame this close after the
// point counts as at it.
constexpr double kSlack = 1e-4;
// Playback holds this many frames before the first past the point.
constexpr int kLeadFrames = 2;
}  // namespace

int FrameHold::framesToPass(double position, double frameSeconds) const {
    if (!point_ || frameSeconds <= 0 || position > *point_ + kSlack) return 0;
    return static_cast<int>(std::floor((*point_ + kSlack - position) / frameSeconds)) + 1;
}

bool FrameHold::setPoint(std::optional<double> point) {
    if (point && !(std::isfinite(*point) && *point > 0)) point.reset();
    if (point == point_) return false;
    point_ = point;
    if (!held_ || framesToPass(heldFrame_, frameSeconds_) == framesToPass_) return false;
    held_ = false;
    floor_ = heldFrame_ + framesToPass_ * frameSeconds_;
    return true;
}

bool FrameHold::holdsOn(double position, double frameSeconds, std::int64_t nowMs) {
    const int frames = framesToPass(position, frameSeconds);
    if (held_ || frames < 1 || frames > kLeadFrames) return false;
    held_ = true;
    heldFrame_ = position;
    frameSeconds_ = frameSeconds;
    framesToPass_ = frames;
    heldAt_ = nowMs;
    passesAt_ = nowMs + static_cast<std::int64_t>(std::ceil(frames * frameSeconds * 1000));
    floor_.reset();
    return true;
}

std::optional<std::int64_t> FrameHold::passesAtMs() const {
    if (!held_ || stillSince_) return std::nullopt;
    return passesAt_;
}

double FrameHold::position(double mpvPosition, std::int64_t nowMs) {
    if (stillSince_) nowMs = std::min(nowMs, *stillSince_);
    if (held_) {
        const auto shown = static_cast<int>(static_cast<double>(nowMs - heldAt_) / (frameSeconds_ * 1000));
        return heldFrame_ + std::min(std::max(shown, 0), framesToPass_) * frameSeconds_;
    }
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
    heldAt_ += stood;
    passesAt_ += stood;
}

void FrameHold::restart() {
    held_ = false;
    floor_.reset();
}

}  // namespace tarvo::qt
