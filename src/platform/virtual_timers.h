// Timers on a virtual clock, as both headless desktops keep them (the simulated one and the
// libretro core's): a timer falls due its interval after it was enabled or last fired; the
// desktop fires the due ones in the order they were created (fireDue), never one inside its
// own handler; the pause freezes a timer with the time it had left.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/window.h"

namespace tarvo::platform {

class VirtualTimers;

class VirtualTimer : public Timer {
public:
    VirtualTimer(VirtualTimers& timers, int intervalMs, bool enabled);
    ~VirtualTimer() override;
    VirtualTimer(const VirtualTimer&) = delete;
    VirtualTimer& operator=(const VirtualTimer&) = delete;
    void setInterval(int milliseconds) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return enabled_; }
    void onTimer(std::function<void()> handler) override { handler_ = std::move(handler); }
    // The pause: the timer stands still and then goes on with the time it had left.
    void setFrozen(bool frozen);

private:
    friend class VirtualTimers;
    VirtualTimers& timers_;
    int interval_;
    bool enabled_ = false;
    bool frozen_ = false;
    std::int64_t left_ = 0;  // to the next tick, when the pause began
    bool running_ = false;
    std::int64_t due_ = 0;
    std::function<void()> handler_;
};

class VirtualTimers {
public:
    // `clock` is the desktop's time in ms, read at each call.
    explicit VirtualTimers(const std::int64_t& clock) : clock_(clock) {}
    VirtualTimers(const VirtualTimers&) = delete;
    VirtualTimers& operator=(const VirtualTimers&) = delete;
    // Fires every timer due now. A handler may enable, disable, create or end timers, or throw
    // (the unwinding of a run of screens): a timer that is gone is skipped, one that threw can
    // fire again.
    void fireDue();

private:
    friend class VirtualTimer;
    const std::int64_t& clock_;
    std::vector<VirtualTimer*> timers_;  // in the order of their creation
};

}  // namespace tarvo::platform
