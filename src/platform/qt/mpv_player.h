// The media player over libmpv, drawing into a native child window of a Qt window.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/media_player.h"
#include "platform/qt/mpv_handle.h"
#include "platform/qt/mpv_hold.h"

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
class MpvPlayer : public platform::MediaPlayer, private MpvHandle::Owner {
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
    bool hasShownPicture() const { return opening_.pictureShown; }
    // Whether that picture was shown from a primed spare: it was on the screen before playback
    // went on, not only decoded.
    bool hasShownPrimedPicture() const { return opening_.pictureShown && opening_.primedPicture; }
    // The video output that mpv runs, "" while none runs.
    std::string currentVideoOutput();
    // Waits, without processing events, until any player has news from mpv or maxMs have
    // passed (news that came since the last wait ends it at once).
    static void waitForNews(int maxMs);
    // The spare decoder, while one has been asked for (for measurements).
    const MpvSpare* spare() const { return spare_.get(); }
    // The handle shown (for measurements: the spare's hand-over swaps it).
    mpv_handle* handle() const { return mpv(); }

private:
    // Ended: mpv unloaded the file at its end (kept-open files stay Playing at their end).
    enum class State { Empty, Connecting, Playing, Ended, Stopped, Failed };

    // What is known of the opening of the last URL.
    struct Opening {
        std::uint64_t serial = 0;       // tells a refusal posted for an earlier URL apart
        std::string file;               // as mpv opened it
        std::int64_t entryId = -1;      // mpv's playlist entry
        bool entryStarted = false;      // mpv has begun opening that entry
        bool loaded = false;            // the file is open, waiting to be seekable
        bool hasVideo = false;          // the open file has a video track
        bool voFailed = false;          // mpv said that the video output failed
        bool videoChecked = false;
        bool pictureShown = false;
        bool primedPicture = false;     // opened from a parked spare (openPrimed)
        std::optional<int> error;       // mpv ended the file before it opened (0: no error code)
    };
    // The last position asked for.
    struct Seek {
        std::optional<double> pending;  // set while connecting
        std::optional<double> target;   // reported until playback has restarted there
        bool pastEnd = false;           // it lies at or past the end
        int inFlight = 0;               // seek commands mpv has not answered yet
        bool begun = false;             // mpv began the last seek after answering it
        std::int64_t sentMs = 0;
        bool under() const { return target || inFlight > 0; }
    };
    // What mpv pushed (observed properties).
    struct Told {
        std::optional<double> timePos;
        double duration = 0;            // 0: unknown
        bool eof = false;
        bool refresh = false;           // read position and end afresh after this drain
    };
    // The hints for the spare: positions in the shown file, and the next opening.
    struct Hints {
        std::vector<double> seconds;
        std::unique_ptr<SpareTarget> next;
    };

    void mpvNews() override { drainIfWoken(); }
    void mpvWoke() override { tellMpvNews(); }
    void drainIfWoken() {
        if (spare_) settleSpare();
        if (mpv_ && mpv_->hasNews()) pollEvents();
    }
    void settleSpare();
    void pollEvents();
    bool handle(const mpv_event& event);
    void endOfFile(const mpv_event& event);
    void failedToOpen(int mpvError);
    void loaded();
    void opened();
    void sendSeek(double seconds);
    // Makes the handle the player's: its news, observers, hook and log.
    void attach();
    // The seek to seconds shows the spare's primed frame: its handle becomes the shown one.
    void takeSpare(double seconds);
    // Shows the spare's handle and takes it; whenShown runs at the end of the hand-over.
    void showSpare(std::function<void()> whenShown);
    // Hands the spare the targets hinted: those in the shown file, then the next opening.
    void rehint();
    // Opens file at start from a parked spare primed there (the player before this one was told
    // the opening): its handle becomes the shown one. False: nothing primed there, opened as
    // always.
    bool openPrimed(const std::string& file, std::optional<double> start);
    void checkVideoOutput();
    void fail(const std::string& cause);
    void applyPause();  // mpv pauses for the screen's pause or the game's
    // Gives mpv the end that the hold point asks for, when it changed.
    void applyEnd();
    // mpv told of the frame at position.
    void framed(double position);
    bool readFlag(const char* property);
    mpv_handle* mpv() const { return mpv_ ? mpv_->get() : nullptr; }
    // At the end of a file that mpv keeps open, once no seek is under way.
    bool atEnd() const { return state_ == State::Playing && (seek_.pastEnd || (told_.eof && !seek_.target)); }

    QPointer<QWidget> video_;
    std::string videoOutput_;
    QSize area_;  // the player's area at the layout's own size
    MpvOptions options_;
    std::unique_ptr<MpvHandle> mpv_;
    std::string url_;
    State state_ = State::Empty;
    std::string error_;
    Opening opening_;
    Seek seek_;
    Told told_;
    double lastPosition_ = 0;
    MpvHold hold_;
    std::optional<double> startPosition_;  // for the next setURL
    bool paused_ = false;
    bool frozen_ = false;
    int volume_ = 50;
    std::unique_ptr<MpvSpare> spare_;
    Hints hints_;
};

}  // namespace tarvo::qt
