// The media player over libmpv, drawing into a native child window of a Qt window.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QRect>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/media_player.h"
#include "platform/qt/frame_hold.h"

struct mpv_handle;
struct mpv_event;

namespace tarvo::qt {

struct MpvOptions {
    // mpv's video output. Empty: the GPU output where a GPU driver renders, else "x11" (see
    // mpv_setup.cpp); "null" under other Qt platforms (offscreen), where there is no X window.
    std::string videoOutput;
    // Further mpv options, set after the player's own (for measurements).
    std::vector<std::pair<std::string, std::string>> extra = {};
    // Whether a spare decoder is primed on slow seek targets that the screen hints (mpv_spare.h).
    bool primeSlowSeeks = true;
};

class MpvSpare;
struct SpareTarget;

// Makes mpv behave as the media player contract says: "Connecting..." until the file can
// take a position; a position set meanwhile is applied once it can; after a seek, the
// position reads the target until playback has restarted there.
//
// Reads cost no round trip to mpv: position, status and failure come from what mpv pushes
// (observed properties and events), drained on the user-interface thread when mpv signals
// news, by a posted call or by the next read, whichever comes first.
class MpvPlayer : public platform::MediaPlayer {
public:
    MpvPlayer(QWidget* parent, QRect place, MpvOptions options = {});
    ~MpvPlayer() override;
    MpvPlayer(const MpvPlayer&) = delete;
    MpvPlayer& operator=(const MpvPlayer&) = delete;

    void setURL(const std::string& path) override;
    std::string URL() const override { return url_; }
    std::string status() override;
    double currentPosition() override;
    void setCurrentPosition(double seconds) override;
    void stop() override;
    bool hasFailed() override;
    std::string errorText() override;
    bool isFinished() override;
    void setStartPosition(double seconds) override;
    void setPaused(bool paused) override;
    bool isPaused() const override { return paused_; }
    void setVolume(int percent) override;
    // mpv's own speed, the sound time-stretched to its pitch (audio-pitch-correction).
    void setSpeed(double rate) override;
    int volume() const override { return volume_; }
    void setHoldPoint(std::optional<double> seconds) override;
    void hintSeekTargets(const std::vector<double>& seconds) override;
    void hintNextURL(const std::string& path, double start) override;

    // The pause of the game: picture, sound and position stand still whatever the screen's own
    // setPaused says, and go on as that says when it ends.
    void setFrozen(bool frozen);
    bool isFrozen() const { return frozen_; }

    QWidget& videoWidget() { return *video_; }
    // Called when playback is about to stop, while its last picture still shows.
    std::function<void()> onBeforeStop;
    // Whether playback of the last URL has shown its first picture.
    bool hasShownPicture() const { return pictureShown_; }
    // Whether that picture was shown from a primed spare: it was on the screen before playback
    // went on, not only decoded.
    bool hasShownPrimedPicture() const { return pictureShown_ && primedPicture_; }
    // The video output that mpv runs, "" while none runs.
    std::string currentVideoOutput();
    // Waits, without processing events, until any player has news from mpv or maxMs have
    // passed (news that came since the last wait ends it at once).
    static void waitForNews(int maxMs);
    // The spare decoder, while one has been asked for (for measurements).
    const MpvSpare* spare() const { return spare_.get(); }
    // The handle shown (for measurements: the spare's hand-over swaps it).
    mpv_handle* handle() const { return mpv_; }

private:
    // Ended: mpv unloaded the file at its end (kept-open files stay Playing at their end).
    enum class State { Empty, Connecting, Playing, Ended, Stopped, Failed };

    void drainIfWoken() {
        if (spare_) settleSpare();
        if (wakeUpPosted_.load(std::memory_order_acquire)) pollEvents();
    }
    void settleSpare();
    void pollEvents();
    void handle(const mpv_event& event);
    void endOfFile(const mpv_event& event);
    void failedToOpen(int mpvError);
    void loaded();
    void opened();
    void sendSeek(double seconds);
    void observe();
    void unobserve();
    // The seek to seconds shows the spare's primed frame: its handle becomes the shown one.
    void takeSpare(double seconds);
    // Hands the spare the targets hinted: those in the shown file, then the next opening.
    void rehint();
    // Opens file at start from a parked spare primed there (the player before this one was told
    // the opening): its handle becomes the shown one. False: nothing primed there, opened as
    // always.
    bool openPrimed(const std::string& file, std::optional<double> start);
    void checkVideoOutput();
    // Sets mpv's zoom so that a picture smaller than its area is not stretched.
    void fitPicture(const char* widthProperty, const char* heightProperty);
    void fail(const std::string& cause);
    void applyPause();  // mpv pauses for the screen's pause or the game's
    // Gives mpv the end that the hold point asks for (FrameHold::endFor), when it changed.
    void applyEnd();
    // mpv told of the frame at position.
    void framed(double position);
    // mpv's eof-reached: at the hold's end a hold, else the end of the file.
    void eofReached(bool reached);
    // Ends the program's waits for events when a held position passes the hold point.
    void wakeWhenHoldPasses();
    // Ends the waits without processing events (waitForNews) by then, at the latest.
    static void wakeWaitsBy(std::int64_t steadyMs);
    bool readFlag(const char* property);
    // At the end of a file that mpv keeps open, once no seek is under way.
    bool atEnd() const { return state_ == State::Playing && (seekedPastEnd_ || (eof_ && !seekTarget_)); }
    static void wakeUp(void* self);

    QPointer<QWidget> video_;
    std::string videoOutput_;
    QSize area_;  // the player's area at the layout's own size
    mpv_handle* mpv_ = nullptr;
    std::atomic<bool> wakeUpPosted_{false};

    std::string url_;
    std::uint64_t urlSerial_ = 0;    // tells a refusal posted for an earlier URL apart
    State state_ = State::Empty;
    std::int64_t entryId_ = -1;      // mpv's playlist entry of the current URL
    bool entryStarted_ = false;      // mpv has begun opening that entry
    bool loaded_ = false;            // the file is open, waiting to be seekable
    bool hasVideo_ = false;          // the open file has a video track
    bool voFailed_ = false;          // mpv said that the video output failed
    std::optional<int> openingError_;  // mpv ended the file before it opened (0: no error code)
    std::optional<double> pendingSeek_;  // set while connecting
    std::optional<double> seekTarget_;   // reported until playback has restarted there
    bool seekedPastEnd_ = false;         // the last position asked for lies at or past the end
    int seeksInFlight_ = 0;              // seek commands mpv has not answered yet
    bool seekBegun_ = false;             // mpv began the last seek after answering it
    bool refresh_ = false;               // read position and end afresh after this drain
    std::int64_t seekSentMs_ = 0;
    std::optional<double> timePos_;      // mpv's time-pos, as last pushed
    double duration_ = 0;                // mpv's duration, as last pushed (0: unknown)
    double lastPosition_ = 0;
    bool eof_ = false;  // mpv's eof-reached, as last pushed
    bool videoChecked_ = false;
    bool pictureShown_ = false;
    bool primedPicture_ = false;  // the last URL opened from a parked spare (openPrimed)
    std::string error_;
    std::optional<double> startPosition_;  // for the next setURL
    bool paused_ = false;
    bool frozen_ = false;
    FrameHold hold_;
    std::optional<double> endSent_;  // mpv's end as last set (nullopt: none)
    bool endMovedSinceFrame_ = false;  // the end changed after mpv last told of a frame
    bool pausedForSeek_ = false;     // a seek from a hold: paused until its target shows
    QTimer holdPasses_;          // wakes the program when a held position passes the point
    double frameSeconds_ = 0;    // one frame of the open file (0: unknown, no hold)
    int volume_ = 50;
    MpvOptions options_;
    std::string file_;  // the file of the last URL as mpv opened it
    std::unique_ptr<MpvSpare> spare_;
    std::vector<double> hinted_;             // the positions of the last hint
    std::unique_ptr<SpareTarget> next_;      // the next opening hinted, if any
};

}  // namespace tarvo::qt
