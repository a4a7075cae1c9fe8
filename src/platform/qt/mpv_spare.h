// The spare decoder of a player: a second libmpv handle on the shown file, paused on the frame at
// the position that the game will most likely seek to next, in a native window beneath the
// shown one. At that seek the spare's window is raised and its handle becomes the shown one;
// the handle that was shown goes beneath and becomes the spare.
//
// Only positions that seek slowly are primed: those lying more than platform::kSlowSeekFrames
// frames after their keyframe (the keyframes are read with the video probe). Of the positions
// hinted, the first slow one is primed: the hint lists the targets of the blocks that the input
// recorded so far would run first, in the order the walk meets them. With no slow position
// among them the spare's handle is let go: a video whose targets all lie near keyframes costs
// nothing.
#pragma once

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

class MpvSpare {
public:
    // video: the player's widget. The spare's window is a sibling of it over the same place.
    MpvSpare(QWidget& video, QSize area, MpvOptions options);
    ~MpvSpare();
    MpvSpare(const MpvSpare&) = delete;
    MpvSpare& operator=(const MpvSpare&) = delete;

    // The file shown (as handed to mpv) and the positions that may come next, likeliest first.
    void hint(const std::string& file, const std::vector<double>& targets);
    // Forgets the hint and a hand-over under way, and lets the handle go (a new file, a stop).
    void release();
    // Keeps the spare still (the player is paused).
    void holdStill();
    // Whether a seek to `seconds` in `file` can be shown from the spare now.
    bool readyFor(const std::string& file, double seconds) const;
    // Raises the spare and swaps handles: `shown` becomes the primed handle, still paused, and
    // `entryId` its playlist entry; the old one goes beneath. After kSpareUnpauseDelayMs the old
    // handle is paused and `whenShown` runs (the player unpauses the new one there).
    void showIn(mpv_handle*& shown, std::int64_t& entryId, std::function<void()> whenShown);
    // Ends the hand-over once it is due. A timer does it too, but a screen that waits without
    // processing events (a "play" segment) still reads the position: each read calls this.
    void settle();
    // When the hand-over under way is due (steady clock, ms).
    std::int64_t handOverDueMs() const { return handOverDueMs_; }

    // For measurements: whether a handle is held, and how many primings were started.
    bool holdsHandle() const { return mpv_ != nullptr; }
    bool isReady() const { return state_ == State::Ready; }
    mpv_handle* handle() const { return mpv_; }
    int primings() const { return primings_; }

private:
    enum class State { Idle, Priming, Ready, HandingOver };

    void choose();
    // Lets the handle go (no slow position ahead, an error), keeping the hint.
    void dropHandle();
    void finishHandOver();
    void prime(double seconds);
    bool create();
    void makeWindow();
    void drain();
    static void wakeUp(void* self);

    QObject context_;  // of the spare's timers and posted calls, which go with it
    QPointer<QWidget> video_;
    QPointer<QWidget> other_;    // the second window, a sibling of video_
    QWidget* beneath_ = nullptr;  // the window of the spare handle: video_ or other_
    QSize area_;
    MpvOptions options_;
    mpv_handle* mpv_ = nullptr;
    std::atomic<bool> wakeUpPosted_{false};
    std::shared_ptr<int> alive_;  // expires with the spare, for the keyframe reader's call back

    std::string file_;                 // the file of the last hint
    std::vector<double> targets_;      // of the last hint
    std::string loaded_;               // the file the handle has open
    std::int64_t entryId_ = -1;
    std::optional<double> target_;     // the position primed or being primed
    double frameSeconds_ = 0.04;       // one frame of the file
    State state_ = State::Idle;
    int primings_ = 0;
    std::int64_t handOverDueMs_ = 0;
    std::function<void()> whenShown_;
};

}  // namespace tarvo::qt
