// The media player: what the game and movie screens rely on.
//
// - Setting the URL (a full path; "" closes the media) starts playback from the start of the
//   file by itself.
// - From the setting of a URL until the file is open and can take a new position, status()
//   reads exactly kStatusConnecting; afterwards some other text.
// - A position set while connecting is applied when the file has opened.
// - currentPosition() counts seconds from the start of the file and advances during playback;
//   the next read after setCurrentPosition() gives the new position.
// - stop() then setURL("") ends a video.
// - The video keeps playing and drawing while the user-interface thread is busy.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvo::platform {

inline constexpr const char* kStatusConnecting = "Connecting...";
inline constexpr const char* kStatusPlaying = "Playing";
inline constexpr const char* kStatusStopped = "Stopped";
inline constexpr const char* kStatusEnded = "Media ended";
inline constexpr const char* kStatusReady = "Ready";
inline constexpr const char* kStatusError = "Error";

class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    virtual void setURL(const std::string& path) = 0;
    virtual std::string URL() const = 0;
    virtual std::string status() = 0;
    virtual double currentPosition() = 0;
    virtual void setCurrentPosition(double seconds) = 0;
    virtual void stop() = 0;

    // Beyond the five operations the screens use: whether the file of the last URL could not
    // be opened (status then reads kStatusError), and why: the cause alone, in words for the
    // user and without the file's name, which the screen's message gives ("the file is empty").
    virtual bool hasFailed() = 0;
    virtual std::string errorText() = 0;
    // True once playback has stopped or reached the end of the file.
    virtual bool isFinished() = 0;

    // Desktop additions; a screen that never calls them sees the behaviour above unchanged.
    // The next setURL opens its file at this position instead of at its start, so that no
    // frame from before it is shown; cleared by that setURL. Positions and status read as
    // above: the screen still sets the position once the file has opened.
    virtual void setStartPosition(double seconds) = 0;
    // While paused, the picture, the sound and the position stand still; a new URL keeps it.
    virtual void setPaused(bool paused) = 0;
    virtual bool isPaused() const = 0;
    // Loudness 0 to 100 (clamped); kept across URLs.
    virtual void setVolume(int percent) = 0;
    virtual int volume() const = 0;
    // A hint: once playback passes this point the screen may move the position (the end of a
    // window whose outcome jumps, of a "play" segment, of a scene or a movie), so no frame from
    // after it should show first. A player that can holds on the last frame at or before it:
    // the position reads that frame for the rest of its time, then the time at which the next
    // frame would have shown, past the point, until the position is set, the point is moved on
    // or cleared (nullopt), or a URL is set, which clears it. Others play on as without it.
    virtual void setHoldPoint(std::optional<double> seconds) { (void)seconds; }
    // Plays picture and sound at rate times the normal speed (1: normal), the sound's pitch
    // kept; the position goes on at that rate. A player that cannot plays on at 1.
    virtual void setSpeed(double rate) { (void)rate; }

    // A hint, never a change of the behaviour above: the positions of the current URL that the
    // screen may seek to next, the most likely first (empty: none is ahead). A player may get
    // ready to show them quickly; every read stays as it would be without the hint. Players
    // that have nothing to prepare ignore it.
    virtual void hintSeekTargets(const std::vector<double>& seconds) { (void)seconds; }
    // A hint of the same kind: the URL and start position that the screen expects the next
    // player to open (the next scene's video at its start), after the targets above ("": none).
    // A player may get ready so that a player then given that start and URL shows its first
    // frame quickly; that player reads as without the hint.
    virtual void hintNextURL(const std::string& path, double start) {
        (void)path;
        (void)start;
    }
};

// Whether a stretch of video that ends at end is over: the position has reached it, or the file
// has ended or stopped before it (an end time past the end of the file, a still picture). The
// game and movie screens share it, so that no end time can hold a screen on its last frame.
inline bool stretchIsOver(MediaPlayer& player, double end) {
    return player.currentPosition() >= end || player.isFinished();
}

}  // namespace tarvo::platform
