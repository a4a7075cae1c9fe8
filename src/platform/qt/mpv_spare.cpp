#include "platform/qt/mpv_spare.h"

#include <mpv/client.h>

#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/media_seek.h"
#include "platform/qt/keyframe_index.h"
#include "platform/qt/mpv_setup.h"

namespace tarvo::qt {
namespace {

std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Keeps the second window on the place of the player's widget, whatever the stage's scale.
class FollowPlace : public QObject {
public:
    FollowPlace(QWidget& video, QWidget& other) : QObject(&other), other_(other) { video.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            other_.setGeometry(static_cast<QWidget*>(watched)->geometry());
        return false;
    }

private:
    QWidget& other_;
};

}  // namespace

MpvSpare::MpvSpare(QWidget& video, QSize area, MpvOptions options) :
    video_(&video), area_(area), options_(std::move(options)), alive_(std::make_shared<int>(0)) {}

// Made with the first handle: a video whose targets all seek quickly gets no second window.
void MpvSpare::makeWindow() {
    QWidget& video = *video_;
    other_ = new QWidget(video.parentWidget());
    other_->setGeometry(video.geometry());
    other_->setPalette(video.palette());
    other_->setAutoFillBackground(true);
    other_->setAttribute(Qt::WA_DontCreateNativeAncestors);
    other_->setAttribute(Qt::WA_NativeWindow);
    new FollowPlace(video, *other_);
    other_->winId();
    if (!video.isHidden()) other_->show();
    video.raise();  // the native window made last lies on top (stackUnder left it there)
    beneath_ = other_.data();
}

MpvSpare::~MpvSpare() {
    alive_.reset();
    dropHandle();
    // The player's handle is gone by now (it may have drawn in this window).
    delete other_.data();
}

void MpvSpare::hint(const std::string& file, const std::vector<double>& targets) {
    file_ = file;
    targets_ = targets;
    choose();
}

void MpvSpare::choose() {
    if (file_.empty()) return dropHandle();
    const auto keyframes = KeyframeIndex::lookUp(file_, [this] { choose(); }, alive_);
    if (!keyframes) return;  // being read: chosen again once they are known
    for (const double target : targets_) {
        if (target < 0 || target >= keyframes->durationSeconds) continue;  // past the end: the last frame
        if (!platform::seeksSlowly(keyframes->seconds, keyframes->framesPerSecond, target)) continue;
        if (keyframes->framesPerSecond > 0) frameSeconds_ = 1 / keyframes->framesPerSecond;
        return prime(target);
    }
    if (state_ != State::HandingOver) dropHandle();
}

void MpvSpare::prime(double seconds) {
    // The old handle plays on (and is heard) until the new one does; primed after the hand-over.
    if (state_ == State::HandingOver) return;
    if (mpv_ && loaded_ == file_ && target_ == seconds) return;
    if (!mpv_ && !create()) return;
    mpv_set_property_string(mpv_, "pause", "yes");
    mpv_set_property_string(mpv_, "end", "none");  // the hold's end of the handle shown before
    target_ = seconds;
    state_ = State::Priming;
    ++primings_;
    if (loaded_ != file_) {
        loaded_ = file_;
        if (loadFile(mpv_, file_, seconds, entryId_) < 0) dropHandle();
        return;
    }
    const std::string position = std::to_string(seconds);
    const char* args[] = {"seek", position.c_str(), "absolute+exact", nullptr};
    mpv_command_async(mpv_, 0, args);
}

bool MpvSpare::create() {
    if (!video_) return false;
    if (!other_) makeWindow();
    mpv_ = mpv_create();
    if (!mpv_) return false;
    applyOptions(mpv_, options_, static_cast<std::uint64_t>(beneath_->winId()));
    mpv_set_option_string(mpv_, "pause", "yes");
    mpv_set_wakeup_callback(mpv_, &MpvSpare::wakeUp, this);
    if (mpv_initialize(mpv_) < 0) {
        dropHandle();
        return false;
    }
    return true;
}

void MpvSpare::release() {
    file_.clear();
    targets_.clear();
    whenShown_ = nullptr;  // a hand-over under way ends here: the player has moved on
    dropHandle();
}

void MpvSpare::dropHandle() {
    if (mpv_) {
        mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
        mpv_terminate_destroy(mpv_);
        mpv_ = nullptr;
    }
    loaded_.clear();
    entryId_ = -1;
    target_.reset();
    state_ = State::Idle;
}

void MpvSpare::holdStill() {
    if (mpv_) mpv_set_property_string(mpv_, "pause", "yes");
}

bool MpvSpare::readyFor(const std::string& file, double seconds) const {
    return state_ == State::Ready && mpv_ && loaded_ == file && target_ && std::abs(*target_ - seconds) < 1e-9;
}

void MpvSpare::showIn(mpv_handle*& shown, std::int64_t& entryId, std::function<void()> whenShown) {
    drain();
    mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
    beneath_->raise();
    QWidget* top = beneath_;
    beneath_ = top == other_.data() ? video_.data() : other_.data();
    std::swap(shown, mpv_);
    std::swap(entryId, entryId_);
    entryId_ = -1;  // whatever the old handle reports of its entry is not ours to judge
    mpv_set_wakeup_callback(mpv_, &MpvSpare::wakeUp, this);
    target_.reset();
    state_ = State::HandingOver;
    whenShown_ = std::move(whenShown);
    handOverDueMs_ = steadyMs() + kSpareUnpauseDelayMs;
    QTimer::singleShot(kSpareUnpauseDelayMs, &context_, [this] { finishHandOver(); });
}

void MpvSpare::settle() {
    if (whenShown_ && steadyMs() >= handOverDueMs_) finishHandOver();
}

void MpvSpare::finishHandOver() {
    if (!whenShown_) return;
    if (state_ == State::HandingOver) {
        holdStill();
        state_ = State::Idle;
    }
    std::exchange(whenShown_, nullptr)();
    choose();
}

void MpvSpare::wakeUp(void* self) {
    auto* spare = static_cast<MpvSpare*>(self);
    if (spare->wakeUpPosted_.exchange(true, std::memory_order_acq_rel)) return;
    QMetaObject::invokeMethod(&spare->context_, [spare] {
        if (spare->wakeUpPosted_.load(std::memory_order_acquire)) spare->drain();
    }, Qt::QueuedConnection);
}

void MpvSpare::drain() {
    wakeUpPosted_.store(false, std::memory_order_release);
    while (mpv_) {
        const mpv_event* event = mpv_wait_event(mpv_, 0);
        if (event->event_id == MPV_EVENT_NONE) break;
        switch (event->event_id) {
            case MPV_EVENT_VIDEO_RECONFIG:
                fitPicture(mpv_, "dwidth", "dheight", area_);
                break;
            case MPV_EVENT_PLAYBACK_RESTART: {
                // The frame at the target is decoded; ready once the window beneath has it.
                double position = -1;
                if (state_ == State::Priming && target_ &&
                    mpv_get_property(mpv_, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0 &&
                    position > *target_ - frameSeconds_ / 2 && position < *target_ + frameSeconds_ * 1.5) {
                    QTimer::singleShot(kSpareDrawnAfterMs, &context_, [this, serial = primings_] {
                        if (state_ == State::Priming && serial == primings_) state_ = State::Ready;
                    });
                }
                break;
            }
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event->data);
                if (end->playlist_entry_id == entryId_ && end->reason == MPV_END_FILE_REASON_ERROR) {
                    dropHandle();
                    return;
                }
                break;
            }
            default: break;
        }
    }
}

}  // namespace tarvo::qt
