// The spare decoder of a player: a second libmpv handle, paused on the frame at the position that
// the game will most likely show next, in a native window beneath the shown one. At that seek the
// spare's window is raised and its handle becomes the shown one; the handle that was shown goes
// beneath and becomes the spare.
//
// A target is a position in the shown file (a "jump" or "play" of the current event), or the
// start of the file that the next player will open (the next scene): an opening. An opening is
// primed in a window of the top-level widget, which outlives the player's own: when the player
// lets the spare go (its stop, a new URL, its end) with the spare primed on an opening, the
// handle and its window are parked, and the player that then opens that file at that start
// takes them and shows the primed frame at once (MpvSpare::takeParked). A parked spare that no
// player takes within kParkedForMs, or any other opening, is let go.
//
// Only positions that seek slowly are primed: those lying more than platform::kSlowSeekFrames
// frames after their keyframe (the keyframes are read with the video probe). Of the targets
// hinted, the first slow one is primed: the hint lists the targets of the blocks that the input
// recorded so far would run first, in the order the walk meets them, then the next opening. With
// no slow target among them the spare's handle is let go: a video whose targets all lie near
// keyframes costs nothing.
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/mpv_handle.h"
#include "platform/qt/mpv_player.h"

struct mpv_handle;

namespace tarvo::qt {

// After the raise the picture is given this long to reach the screen before playback goes on:
// unpaused at the same moment, the shown handle sometimes drew its next frame before the primed
// one had been shown (x11 and the GPU output alike); a short wait later it never did
// (bench_play's primed jumps count wrong and stale frames).
inline constexpr int kSpareUnpauseDelayMs = 20;

// mpv reports a seek done once the frame is decoded; its output draws it into the window
// beneath a little later. Raised too soon after the report, the window still showed the frames
// after the target; this long after it, the target.
inline constexpr int kSpareDrawnAfterMs = 150;

// How long a parked spare waits for the player that opens its file: the next scene's player
// opens it as soon as the game screen has opened again, well within this.
inline constexpr int kParkedForMs = 5000;

struct SpareTarget {
    std::string file;  // as handed to mpv
    double seconds = 0;
    bool opening = false;  // the start of the file that the next player opens
    friend bool operator==(const SpareTarget&, const SpareTarget&) = default;
};

class MpvSpare final : private MpvHandle::Owner {
public:
    // video: the player's widget. The spare's windows lie over the same place: siblings of it,
    // or children of its top-level widget for an opening.
    MpvSpare(QWidget& video, QSize area, MpvOptions options);
    ~MpvSpare();
    MpvSpare(const MpvSpare&) = delete;
    MpvSpare& operator=(const MpvSpare&) = delete;

    // The targets that may come next, likeliest first.
    void hint(const std::vector<SpareTarget>& targets);
    // Forgets the hint and a hand-over under way, and lets the handle go (a new file, a stop);
    // primed or priming on an opening, the handle is parked for the next player instead.
    void release();
    // Keeps the spare still (the player is paused).
    void holdStill();
    // Whether a seek to `seconds` in `file` can be shown from the spare now; also true once for
    // the start that a parked spare has just shown (standsOn).
    bool readyFor(const std::string& file, double seconds) const;
    // Raises the spare and swaps handles: `shown` becomes the primed handle, still paused, and
    // `entryId` its playlist entry; the old one goes beneath and becomes the spare's (the caller
    // attaches to the new one). After kSpareUnpauseDelayMs the old handle is paused and
    // `whenShown` runs (the player unpauses the new one there); a screen waiting without
    // processing events is woken then.
    void showIn(std::unique_ptr<MpvHandle>& shown, std::int64_t& entryId, std::function<void()> whenShown);
    // Ends the hand-over once it is due. A timer does it too, but a screen that waits without
    // processing events (a "play" segment) still reads the position: each read calls this.
    void settle();

    // The parked spare primed on `file` at `start`, ready, made the spare of the player whose
    // widget is `video` (its hint empty): the caller shows it with showIn. Any other parked
    // spare is let go; nothing parked: nullptr.
    static std::unique_ptr<MpvSpare> takeParked(const std::string& file, double start, QWidget& video);
    // Takes over the windows of the player's spare before it (a player that opens again): the
    // player's handle may draw in one of them.
    void takeWindowsOf(MpvSpare& before);
    // Lets a parked spare go (the player opens something else).
    static void dropParked();
    // Whether a spare is parked, and how many parked spares players have taken (for
    // measurements and tests).
    static bool hasParked();
    static int parkedTaken();

    // After a parked spare was shown: whether `seconds` in `file` is the start it showed, asked
    // once (the screen's seek to the start it opened at, which needs no seek).
    bool takeShownStart(const std::string& file, double seconds);

    // For measurements: whether a handle is held, and how many primings were started.
    bool holdsHandle() const { return handle_ != nullptr; }
    bool isReady() const { return state_ == State::Ready; }
    bool primedOnOpening() const { return state_ == State::Ready && target_ && target_->opening; }
    mpv_handle* handle() const { return handle_ ? handle_->get() : nullptr; }
    int primings() const { return primings_; }

private:
    enum class State { Idle, Priming, Ready, HandingOver };

    void choose();
    // Lets the handle go (no slow position ahead, an error), keeping the hint.
    void dropHandle();
    void finishHandOver();
    void prime(const SpareTarget& target);
    // The window for a target's handle: not the shown one, and one of the top-level's for an
    // opening.
    QWidget* windowFor(const SpareTarget& target);
    QWidget* makeWindow(bool opening);
    // Whether the window is one of the top-level widget's (an opening's), not the page's.
    bool isTopLevels(const QWidget& window) const;
    // Stacks such a window just beneath the player's page, or just above it (the raise).
    void stackBeneath(QWidget& window);
    void bringUp(QWidget& window);
    bool create(QWidget& window);
    void drain();
    void markReadyLater(int delayMs);
    // Moves the handle and its window into a new spare that keeps them for the next player.
    void park();
    // Takes the player's widget of the next player (takeParked).
    void attach(QWidget& video);
    void mpvNews() override {
        if (handle_ && handle_->hasNews()) drain();
    }
    friend class ParkedSpare;

    QObject context_;  // of the spare's timers, which go with it
    QPointer<QWidget> video_;
    std::vector<QPointer<QWidget>> windows_;  // made by the spare: siblings of video_, or the top-level's
    QWidget* shown_ = nullptr;    // the window of the shown handle
    QWidget* beneath_ = nullptr;  // the window of the spare's handle
    QSize area_;
    MpvOptions options_;
    std::unique_ptr<MpvHandle> handle_;
    std::shared_ptr<int> alive_;  // expires with the spare, for the keyframe reader's call back

    std::vector<SpareTarget> targets_;  // of the last hint
    std::string loaded_;               // the file the handle has open
    std::int64_t entryId_ = -1;
    std::optional<SpareTarget> target_;  // primed or being primed
    std::optional<std::int64_t> decodedMs_;  // the target's frame was decoded then
    double frameSeconds_ = 0.04;       // one frame of the file
    State state_ = State::Idle;
    int primings_ = 0;
    std::int64_t handOverDueMs_ = 0;
    WakeAt handOver_{[this] { finishHandOver(); }};
    std::function<void()> whenShown_;
    std::optional<SpareTarget> shownStart_;  // the start that a parked spare showed
    std::int64_t shownStartUntilMs_ = 0;
};

}  // namespace tarvo::qt
