#include "platform/qt/mpv_handle.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/qt/mpv_setup.h"

namespace tarvo::qt {
namespace {

// News from any player's mpv, for the waits that read players without processing events.
struct News {
    std::mutex mutex;
    std::condition_variable arrived;
    bool pending = false;
    // When a waiting screen must read the players again though mpv has told nothing: a held
    // position passes its point then, or a spare's hand-over is due.
    std::vector<WakeAt*> wakes;
};
News& news() {
    static News shared;
    return shared;
}

}  // namespace

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<MpvHandle> MpvHandle::start(const MpvOptions& options, std::uint64_t wid, bool paused,
                                            std::string& cause) {
    mpv_handle* mpv = mpv_create();
    if (!mpv) {
        cause = "mpv_create failed";
        return nullptr;
    }
    std::unique_ptr<MpvHandle> handle(new MpvHandle(mpv));
    applyOptions(mpv, options, wid);
    if (paused) mpv_set_option_string(mpv, "pause", "yes");
    if (const int rc = mpv_initialize(mpv); rc < 0) {
        cause = mpv_error_string(rc);
        return nullptr;
    }
    return handle;
}

MpvHandle::~MpvHandle() {
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    mpv_terminate_destroy(mpv_);
}

void MpvHandle::attach(Owner& owner) {
    // Once this returns, no callback of the owner before runs any more.
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    for (const std::uint64_t id : observed_) mpv_unobserve_property(mpv_, id);
    observed_.clear();
    claimed_.clear();
    if (std::exchange(logging_, false)) mpv_request_log_messages(mpv_, "no");
    owner_ = &owner;
    mpv_set_wakeup_callback(mpv_, &MpvHandle::wakeUp, this);
    // mpv calls back only for news after the last drain: what came meanwhile is drained too.
    wakeUp(this);
}

void MpvHandle::observe(std::uint64_t id, const char* property, mpv_format format) {
    if (mpv_observe_property(mpv_, id, property, format) >= 0) observed_.push_back(id);
}

void MpvHandle::claimHook(std::uint64_t id, const char* name) {
    if (std::find(hooks_.begin(), hooks_.end(), id) == hooks_.end()) {
        if (mpv_hook_add(mpv_, id, name, 0) < 0) return;
        hooks_.push_back(id);
    }
    claimed_.push_back(id);
}

void MpvHandle::logMessages(const char* level) {
    logging_ = mpv_request_log_messages(mpv_, level) >= 0;
}

void MpvHandle::continueHook() {
    if (waitingHook_) mpv_hook_continue(mpv_, *std::exchange(waitingHook_, std::nullopt));
}

const mpv_event* MpvHandle::next() {
    const auto mine = [](const std::vector<std::uint64_t>& ids, std::uint64_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (;;) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        switch (event->event_id) {
            case MPV_EVENT_NONE: return nullptr;
            case MPV_EVENT_HOOK: {
                const std::uint64_t id = static_cast<const mpv_event_hook*>(event->data)->id;
                if (!mine(claimed_, event->reply_userdata)) {
                    mpv_hook_continue(mpv_, id);  // an owner's before: nobody else answers it
                    continue;
                }
                waitingHook_ = id;
                return event;
            }
            case MPV_EVENT_PROPERTY_CHANGE:
                if (!mine(observed_, event->reply_userdata)) continue;  // told to the owner before
                return event;
            default: return event;
        }
    }
}

// Called on one of mpv's threads: posts one call to the owner until it has drained. A read that
// comes first drains in its place.
void MpvHandle::wakeUp(void* self) {
    auto* handle = static_cast<MpvHandle*>(self);
    handle->owner_->mpvWoke();
    if (handle->woken_.exchange(true, std::memory_order_acq_rel)) return;
    QMetaObject::invokeMethod(&handle->context_, [handle] {
        if (handle->owner_) handle->owner_->mpvNews();
    }, Qt::QueuedConnection);
}

WakeAt::WakeAt(std::function<void()> onTime) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    if (onTime) QObject::connect(&timer_, &QTimer::timeout, std::move(onTime));
    const std::lock_guard<std::mutex> lock(news().mutex);
    news().wakes.push_back(this);
}

WakeAt::~WakeAt() {
    const std::lock_guard<std::mutex> lock(news().mutex);
    std::erase(news().wakes, this);
}

void WakeAt::set(std::optional<std::int64_t> at) {
    {
        const std::lock_guard<std::mutex> lock(news().mutex);
        at_ = at;
    }
    if (!at) {
        timer_.stop();
        return;
    }
    timer_.start(static_cast<int>(std::max<std::int64_t>(0, *at - steadyMs())));
}

void tellMpvNews() {
    {
        const std::lock_guard<std::mutex> lock(news().mutex);
        news().pending = true;
    }
    news().arrived.notify_all();
}

void waitForMpvNews(int maxMs) {
    std::unique_lock<std::mutex> lock(news().mutex);
    std::int64_t until = steadyMs() + maxMs;
    for (const WakeAt* wake : news().wakes)
        if (wake->at_) until = std::min(until, *wake->at_);
    news().arrived.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(0, until - steadyMs())),
                            [] { return news().pending; });
    news().pending = false;
    for (WakeAt* wake : news().wakes)
        if (wake->at_ && *wake->at_ <= steadyMs()) wake->at_.reset();  // woken by it once
}

}  // namespace tarvo::qt
