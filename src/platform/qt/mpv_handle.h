// One libmpv handle with what its owner attached to it: the wake-up callback, the properties it
// observes, its hooks and log messages. The handle moves whole between the player, its spare and
// a parked spare; each owner attaches to it in turn, and what the one before attached goes with
// that. mpv cannot take a hook back: a hook that the owner has not claimed is continued here, so
// no load waits for an owner that never answers.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <mpv/client.h>

namespace tarvo::qt {

struct MpvOptions;

// Milliseconds on the steady clock: the time of every wait and hand-over of the mpv player.
std::int64_t steadyMs();

class MpvHandle {
public:
    class Owner {
    public:
        // On the user-interface thread, after the handle had news (and at attach): the owner
        // drains it (hasNews) now or at its next read.
        virtual void mpvNews() = 0;
        // On one of mpv's threads, at once: keep it short.
        virtual void mpvWoke() {}

    protected:
        ~Owner() = default;
    };

    // Made with the options, drawing into the native window wid (0: none), paused or not, and
    // started; nullptr with mpv's reason in `cause`.
    static std::unique_ptr<MpvHandle> start(const MpvOptions& options, std::uint64_t wid, bool paused,
                                            std::string& cause);
    ~MpvHandle();
    MpvHandle(const MpvHandle&) = delete;
    MpvHandle& operator=(const MpvHandle&) = delete;

    mpv_handle* get() const { return mpv_; }

    // Makes owner the handle's only owner: what the one before observed, claimed and asked for
    // goes; news that came meanwhile is owner's.
    void attach(Owner& owner);
    // For the owner until the next attach.
    void observe(std::uint64_t id, const char* property, mpv_format format);
    void claimHook(std::uint64_t id, const char* name);
    void logMessages(const char* level);

    bool hasNews() const { return woken_.load(std::memory_order_acquire); }
    // Hands the events that came to `each` until it returns false (then the owner lets the
    // handle go). A claimed hook waits until `each` returns or continues it (continueHook).
    template <typename Each>
    void drain(Each&& each) {
        woken_.store(false, std::memory_order_release);
        while (const mpv_event* event = next()) {
            const bool goOn = each(*event);
            if (waitingHook_) mpv_hook_continue(mpv_, *std::exchange(waitingHook_, std::nullopt));
            if (!goOn) return;
        }
    }
    void continueHook();

private:
    explicit MpvHandle(mpv_handle* mpv) : mpv_(mpv) {}
    // The next event for the owner, or nullptr when none is left.
    const mpv_event* next();
    static void wakeUp(void* self);

    mpv_handle* mpv_;
    Owner* owner_ = nullptr;
    std::atomic<bool> woken_{false};
    QObject context_;  // of the posted calls, which go with the handle
    std::vector<std::uint64_t> observed_;
    std::vector<std::uint64_t> hooks_;    // added to mpv, for good
    std::vector<std::uint64_t> claimed_;  // of those, the owner's
    std::optional<std::uint64_t> waitingHook_;
    bool logging_ = false;
};

// Ends the program's waits by a time, once, while set: its wait for events (a timer, which runs
// onTime) and the waits without events (waitForMpvNews).
class WakeAt {
public:
    explicit WakeAt(std::function<void()> onTime = {});
    ~WakeAt();
    WakeAt(const WakeAt&) = delete;
    WakeAt& operator=(const WakeAt&) = delete;
    void set(std::optional<std::int64_t> steadyMs);

private:
    friend void waitForMpvNews(int maxMs);
    QTimer timer_;
    std::optional<std::int64_t> at_;  // guarded by the news' lock
};

// Tells the waits that a player has news from mpv (on any thread).
void tellMpvNews();
// Waits, without processing events, until a player has news or maxMs have passed, ending at the
// time of a WakeAt at the latest (news that came since the last wait ends it at once).
void waitForMpvNews(int maxMs);

}  // namespace tarvo::qt
