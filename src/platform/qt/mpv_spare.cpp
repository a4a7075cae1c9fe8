#include "platform/qt/mpv_spare.h"

#include <mpv/client.h>

#include <QEvent>
#include <QMetaObject>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "platform/media_seek.h"
#include "platform/qt/keyframe_index.h"
#include "platform/qt/mpv_setup.h"
#include "platform/qt/x11_native.h"

namespace tarvo::qt {
namespace {

// Keeps one of the spare's windows on the place of the player's widget, and shown while that
// is, whatever the stage's scale. Its parent is the widget's parent or the top-level widget.
class FollowPlace : public QObject {
public:
    FollowPlace(QWidget& video, QWidget& other) : QObject(&other), video_(&video), other_(other) {
        for (QWidget* w = &video; w && w != other.parentWidget(); w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_.emplace_back(w);
        }
        update();
    }
    ~FollowPlace() override {
        for (const QPointer<QWidget>& w : watched_)
            if (w) w->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                update();
                break;
            default: break;
        }
        return false;
    }
    void update() {
        QWidget* parent = other_.parentWidget();
        if (!video_ || !parent) return;
        other_.setGeometry(QRect(video_->mapTo(parent, QPoint(0, 0)), video_->size()));
        // Shown with the player's widget, not before: the page is shown, and the stage's
        // windows raised over it, after its player opened its file.
        const bool shown = video_->isVisible();
        if (shown && other_.isHidden() && whenShown) QMetaObject::invokeMethod(&other_, whenShown, Qt::QueuedConnection);
        other_.setVisible(shown);
    }
    // Runs once the window has been shown, after what showed it.
    std::function<void()> whenShown;

private:
    QPointer<QWidget> video_;
    QWidget& other_;
    std::vector<QPointer<QWidget>> watched_;
};

bool samePosition(double a, double b) { return std::abs(a - b) < 1e-9; }

int parkedTakenCount = 0;  // parked spares that players took

// The native window among the top-level's own that holds the player's widget: its page, or the
// widget itself where the page has no native window of its own.
QWidget* branchOf(QWidget& video) {
    QWidget* top = video.window();
    for (QWidget* w = &video; w && w != top; w = w->parentWidget())
        if (w->internalWinId() && w->nativeParentWidget() == top) return w;
    return nullptr;
}

}  // namespace

// Holds a parked spare: a child of the spare's window, so that the handle goes with the window
// (before its native window does) when no player takes it.
class ParkedSpare : public QObject {
public:
    ParkedSpare(QWidget& window, std::unique_ptr<MpvSpare> spare) : QObject(&window), spare_(std::move(spare)) {
        QTimer::singleShot(kParkedForMs, this, [this] {
            if (slot() != this) return;
            slot() = nullptr;
            if (auto* window = qobject_cast<QWidget*>(parent())) window->deleteLater();
        });
    }
    ~ParkedSpare() override {
        if (!spare_) return;
        // The window is going: the spare must not delete it again.
        spare_->windows_.clear();
        spare_->beneath_ = nullptr;
        spare_.reset();
    }
    static QPointer<ParkedSpare>& slot() {
        static QPointer<ParkedSpare> parked;
        return parked;
    }
    std::unique_ptr<MpvSpare> spare_;
};

MpvSpare::MpvSpare(QWidget& video, QSize area, MpvOptions options) :
    video_(&video), shown_(&video), area_(area), options_(std::move(options)), alive_(std::make_shared<int>(0)) {}

// Made with the first handle that needs one: a video whose targets all seek quickly gets no
// second window. A window for a position in the shown file is a sibling of the player's widget;
// one for an opening a child of the top-level widget, which outlives the player's page, stacked
// beneath the page until it is shown.
QWidget* MpvSpare::makeWindow(bool opening) {
    QWidget& video = *video_;
    QWidget* parent = opening ? video.window() : video.parentWidget();
    if (!parent) return nullptr;
    auto* other = new QWidget(parent);
    other->setPalette(video.palette());
    other->setAutoFillBackground(true);
    other->setAttribute(Qt::WA_DontCreateNativeAncestors);
    other->setAttribute(Qt::WA_NativeWindow);
    other->winId();
    new FollowPlace(video, *other);
    if (opening) stackBeneath(*other);
    else if (shown_ && !isTopLevels(*shown_)) shown_->raise();  // the native window made last lies on top
    windows_.emplace_back(other);
    return other;
}

bool MpvSpare::isTopLevels(const QWidget& window) const {
    return video_ && window.parentWidget() == video_->window() && &window != video_.data();
}

void MpvSpare::stackBeneath(QWidget& window) {
    if (QWidget* branch = video_ ? branchOf(*video_) : nullptr; branch && branch != &window)
        stackX11Window(window.winId(), branch->winId(), false);
    else window.lower();
}

// A window of the top-level's goes to the top, over the stage's held picture of the screen
// before (its own windows shown later, as the pause, are raised over it); the others are raised
// as siblings. A window of the top-level's that was shown goes beneath the page again.
void MpvSpare::bringUp(QWidget& window) {
    if (shown_ && shown_ != &window && isTopLevels(*shown_)) stackBeneath(*shown_);
    window.raise();
    // QWidget::raise leaves the native window where it is when the widget is the last of its
    // parent's already, and a window stacked beneath the page is.
    if (isTopLevels(window))
        if (QWindow* native = window.windowHandle()) native->raise();
}

MpvSpare::~MpvSpare() {
    alive_.reset();
    dropHandle();
    // The player's handle is gone by now (it may have drawn in these windows).
    for (const QPointer<QWidget>& window : windows_) delete window.data();
}

void MpvSpare::hint(const std::vector<SpareTarget>& targets) {
    targets_ = targets;
    choose();
}

void MpvSpare::choose() {
    if (!video_) return;  // parked: it keeps what it primed
    for (const SpareTarget& target : targets_) {
        if (target.file.empty()) continue;
        const auto keyframes = KeyframeIndex::lookUp(target.file, [this] { choose(); }, alive_);
        if (!keyframes) return;  // being read: chosen again once they are known
        if (target.seconds < 0 || target.seconds >= keyframes->durationSeconds) continue;  // past the end: the last frame
        if (!platform::seeksSlowly(keyframes->seconds, keyframes->framesPerSecond, target.seconds)) continue;
        if (keyframes->framesPerSecond > 0) frameSeconds_ = 1 / keyframes->framesPerSecond;
        return prime(target);
    }
    if (state_ != State::HandingOver) dropHandle();
}

QWidget* MpvSpare::windowFor(const SpareTarget& target) {
    // An opening's window must outlive the player: one of the top-level's.
    const auto usable = [&](QWidget* window) {
        return window && window != shown_ && (!target.opening || isTopLevels(*window));
    };
    if (usable(beneath_)) return beneath_;
    if (usable(video_.data())) return video_.data();
    for (const QPointer<QWidget>& window : windows_)
        if (usable(window.data())) return window.data();
    return makeWindow(target.opening);
}

void MpvSpare::prime(const SpareTarget& target) {
    // The old handle plays on (and is heard) until the new one does; primed after the hand-over.
    if (state_ == State::HandingOver) return;
    if (handle_ && loaded_ == target.file && target_ == target) return;
    QWidget* window = windowFor(target);
    if (!window) return;
    if (handle_ && window != beneath_) dropHandle();  // a handle draws in the window it was made for
    beneath_ = window;
    if (!handle_ && !create(*window)) return;
    mpv_handle* mpv = handle_->get();
    mpv_set_property_string(mpv, "pause", "yes");
    mpv_set_property_string(mpv, "end", "none");  // the hold's end of the handle shown before
    target_ = target;
    decodedMs_.reset();
    state_ = State::Priming;
    ++primings_;
    if (loaded_ != target.file) {
        loaded_ = target.file;
        if (loadFile(mpv, target.file, target.seconds, entryId_) < 0) dropHandle();
        return;
    }
    const std::string position = std::to_string(target.seconds);
    const char* args[] = {"seek", position.c_str(), "absolute+exact", nullptr};
    mpv_command_async(mpv, 0, args);
}

bool MpvSpare::create(QWidget& window) {
    std::string cause;
    handle_ = MpvHandle::start(options_, static_cast<std::uint64_t>(window.winId()), true, cause);
    if (handle_) handle_->attach(*this);
    return handle_ != nullptr;
}

void MpvSpare::release() {
    targets_.clear();
    whenShown_ = nullptr;  // a hand-over under way ends here: the player has moved on
    shownStart_.reset();
    const bool opening = target_ && target_->opening && (state_ == State::Priming || state_ == State::Ready);
    if (opening && handle_ && video_ && beneath_ && isTopLevels(*beneath_)) park();
    else dropHandle();
}

void MpvSpare::park() {
    std::unique_ptr<MpvSpare> parked(new MpvSpare(*video_, area_, options_));
    parked->video_ = nullptr;
    parked->shown_ = nullptr;
    parked->handle_ = std::move(handle_);
    parked->loaded_ = std::exchange(loaded_, {});
    parked->entryId_ = std::exchange(entryId_, -1);
    parked->target_ = std::exchange(target_, std::nullopt);
    parked->decodedMs_ = std::exchange(decodedMs_, std::nullopt);
    parked->frameSeconds_ = frameSeconds_;
    parked->state_ = std::exchange(state_, State::Idle);
    parked->primings_ = primings_;
    QWidget* window = std::exchange(beneath_, nullptr);
    std::erase_if(windows_, [&](const QPointer<QWidget>& w) { return w.data() == window; });
    for (FollowPlace* follow : window->findChildren<FollowPlace*>(Qt::FindDirectChildrenOnly)) delete follow;
    window->hide();  // nothing of the next scene shows before its player takes it
    parked->windows_.emplace_back(window);
    parked->beneath_ = window;
    if (parked->state_ == State::Priming && parked->decodedMs_)
        parked->markReadyLater(static_cast<int>(std::max<std::int64_t>(0, *parked->decodedMs_ + kSpareDrawnAfterMs - steadyMs())));
    parked->handle_->attach(*parked);  // the events that came meanwhile are the parked spare's now
    dropParked();
    ParkedSpare::slot() = new ParkedSpare(*window, std::move(parked));
}

std::unique_ptr<MpvSpare> MpvSpare::takeParked(const std::string& file, double start, QWidget& video) {
    ParkedSpare* parked = ParkedSpare::slot().data();
    if (!parked) return nullptr;
    MpvSpare& spare = *parked->spare_;
    spare.drain();
    QWidget* window = spare.beneath_;
    const bool fits = spare.handle_ && spare.state_ == State::Ready && spare.target_ && spare.target_->file == file &&
                      samePosition(spare.target_->seconds, start) && window && window->parentWidget() == video.window();
    if (!fits) {
        dropParked();
        return nullptr;
    }
    std::unique_ptr<MpvSpare> taken = std::move(parked->spare_);
    ParkedSpare::slot() = nullptr;
    delete parked;
    taken->attach(video);
    ++parkedTakenCount;
    taken->shownStart_ = SpareTarget{file, start, true};
    taken->shownStartUntilMs_ = steadyMs() + 2000;
    return taken;
}

void MpvSpare::dropParked() {
    ParkedSpare* parked = ParkedSpare::slot().data();
    if (!parked) return;
    ParkedSpare::slot() = nullptr;
    auto* window = qobject_cast<QWidget*>(parked->parent());
    delete parked;  // the handle first, while its window still exists
    delete window;
}

bool MpvSpare::hasParked() { return ParkedSpare::slot() != nullptr; }

int MpvSpare::parkedTaken() { return parkedTakenCount; }

void MpvSpare::attach(QWidget& video) {
    video_ = &video;
    shown_ = &video;
    targets_.clear();
    if (!beneath_) return;
    // Shown when the next page is: raised then over what the stage raised with it.
    auto* follow = new FollowPlace(video, *beneath_);
    follow->whenShown = [this, window = QPointer<QWidget>(beneath_)] {
        if (window && window == shown_) bringUp(*window);
    };
}

void MpvSpare::takeWindowsOf(MpvSpare& before) {
    for (QPointer<QWidget>& window : before.windows_)
        if (window) windows_.push_back(std::move(window));
    before.windows_.clear();
    if (before.shown_) shown_ = before.shown_;
    before.beneath_ = before.shown_ = nullptr;
}

bool MpvSpare::takeShownStart(const std::string& file, double seconds) {
    if (!shownStart_ || shownStart_->file != file || !samePosition(shownStart_->seconds, seconds)) return false;
    shownStart_.reset();
    return steadyMs() <= shownStartUntilMs_;
}

void MpvSpare::dropHandle() {
    handle_.reset();
    loaded_.clear();
    entryId_ = -1;
    target_.reset();
    decodedMs_.reset();
    state_ = State::Idle;
}

void MpvSpare::holdStill() {
    if (handle_) mpv_set_property_string(handle_->get(), "pause", "yes");
}

bool MpvSpare::readyFor(const std::string& file, double seconds) const {
    if (shownStart_ && shownStart_->file == file && samePosition(shownStart_->seconds, seconds)) return true;
    return state_ == State::Ready && handle_ && loaded_ == file && target_ && samePosition(target_->seconds, seconds);
}

void MpvSpare::showIn(std::unique_ptr<MpvHandle>& shown, std::int64_t& entryId, std::function<void()> whenShown) {
    drain();
    bringUp(*beneath_);
    std::swap(shown_, beneath_);
    std::swap(shown, handle_);
    std::swap(entryId, entryId_);
    entryId_ = -1;  // whatever the old handle reports of its entry is not ours to judge
    if (target_ && target_->opening) loaded_.clear();  // the old handle has another file open, or none
    if (handle_) handle_->attach(*this);
    target_.reset();
    decodedMs_.reset();
    state_ = State::HandingOver;
    whenShown_ = std::move(whenShown);
    handOverDueMs_ = steadyMs() + kSpareUnpauseDelayMs;
    handOver_.set(handOverDueMs_);
}

void MpvSpare::settle() {
    if (whenShown_ && steadyMs() >= handOverDueMs_) finishHandOver();
}

void MpvSpare::finishHandOver() {
    if (!whenShown_) return;
    handOver_.set(std::nullopt);
    if (state_ == State::HandingOver) {
        holdStill();
        state_ = State::Idle;
    }
    std::exchange(whenShown_, nullptr)();
    choose();
}

void MpvSpare::markReadyLater(int delayMs) {
    QTimer::singleShot(delayMs, &context_, [this, serial = primings_] {
        if (state_ == State::Priming && serial == primings_) state_ = State::Ready;
    });
}

void MpvSpare::drain() {
    if (!handle_) return;
    bool failed = false;
    handle_->drain([&](const mpv_event& event) {
        mpv_handle* mpv = handle_->get();
        switch (event.event_id) {
            case MPV_EVENT_VIDEO_RECONFIG:
                fitPicture(mpv, "dwidth", "dheight", area_);
                break;
            case MPV_EVENT_PLAYBACK_RESTART: {
                // The frame at the target is decoded; ready once the window beneath has it.
                double position = -1;
                if (state_ == State::Priming && target_ && !decodedMs_ &&
                    mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &position) >= 0 &&
                    position > target_->seconds - frameSeconds_ / 2 && position < target_->seconds + frameSeconds_ * 1.5) {
                    decodedMs_ = steadyMs();
                    markReadyLater(kSpareDrawnAfterMs);
                }
                break;
            }
            case MPV_EVENT_END_FILE: {
                const auto* end = static_cast<const mpv_event_end_file*>(event.data);
                failed = end->playlist_entry_id == entryId_ && end->reason == MPV_END_FILE_REASON_ERROR;
                break;
            }
            default: break;
        }
        return !failed;
    });
    if (failed) dropHandle();
}

}  // namespace tarvo::qt
