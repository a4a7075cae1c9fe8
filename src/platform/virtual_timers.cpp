/*
 * Keeps each timer's due time on the desktop's clock and runs the handlers of those due. A timer
 * joins the shared list when constructed and leaves it when destroyed. While handlers run, fireDue
 * looks in that list to tell which timers still exist.
 */
#include "platform/virtual_timers.h"

#include <algorithm>

namespace tarvo::platform {

VirtualTimer::VirtualTimer(VirtualTimers& timers, int intervalMs, bool enabled) :
    timers_(timers), interval_(std::max(1, intervalMs)) {
    timers_.timers_.push_back(this);
    setEnabled(enabled);
}

VirtualTimer::~VirtualTimer() { std::erase(timers_.timers_, this); }

void VirtualTimer::setInterval(int milliseconds) {
    interval_ = std::max(1, milliseconds);
    if (enabled_) due_ = timers_.clock_ + interval_;
}

void VirtualTimer::setEnabled(bool enabled) {
    if (enabled && !enabled_) due_ = timers_.clock_ + interval_;
    enabled_ = enabled;
}

void VirtualTimer::setFrozen(bool frozen) {
    if (frozen == frozen_) return;
    // Due at 500 and frozen at 300, a timer keeps 200; thawed at 1000, it is due at 1200.
    if (frozen) left_ = std::max<std::int64_t>(0, due_ - timers_.clock_);
    else due_ = timers_.clock_ + left_;
    frozen_ = frozen;
}

void VirtualTimers::fireDue() {
    auto alive = [this](VirtualTimer* timer) { return std::find(timers_.begin(), timers_.end(), timer) != timers_.end(); };
    const std::vector<VirtualTimer*> snapshot = timers_;
    for (VirtualTimer* timer : snapshot) {
        if (!alive(timer)) continue;
        if (!timer->enabled_ || timer->frozen_ || timer->running_ || timer->due_ > clock_) continue;
        // Set before the handler runs, so an interval set there prevails; counted from now, so a
        // late timer fires once without catching up.
        timer->due_ = clock_ + timer->interval_;
        if (!timer->handler_) continue;
        timer->running_ = true;
        struct Done {
            std::function<bool(VirtualTimer*)> alive;
            VirtualTimer* timer;
            ~Done() {
                // Reached on a throw too; the handler may have destroyed its own timer.
                if (alive(timer)) timer->running_ = false;
            }
        } done{alive, timer};
        timer->handler_();
    }
}

}  // namespace tarvo::platform
