// The libretro core's media player: FFmpeg's libraries on the core's own clock.
//
// What the core relies on, beyond the media player contract (platform/media_player.h):
// - Time is the core's: nothing moves until advance() is called. The core calls it once per
//   retro_run with the time that run stands for (one frame period of its declared rate).
//   Reading the position, the status or the frame never decodes ahead of that clock.
// - A URL set is opened by the next advance(): until then status() reads kStatusConnecting.
//   The advance that opens the file shows its first picture (or the start position's) and
//   does not count as playing time; the position moves from the following advance on.
// - frame() is the picture that the last advance() decoded for the position (a seek shows
//   with the next advance), at the video's own size, as XRGB8888 (one 32-bit word a pixel,
//   0x00RRGGBB in the machine's byte order: RETRO_PIXEL_FORMAT_XRGB8888). A seek shows its
//   target frame exactly: decoding starts at the keyframe before it and the frames between
//   are never shown. The picture holds while paused and at the end of the file; there is none
//   (width 0) before the first picture of a URL, after stop() or on a failure.
// - takeAudio() hands over the sound of the time advanced since the last call: interleaved
//   16-bit stereo at kAudioRate, exactly as many frames as that time holds at that rate
//   (counted from the clock, so no sample is lost or added over a whole game: advance by the
//   difference of exact frame times, n * 1e9 / fps, rather than by a rounded period). Silence
//   while connecting, paused, stopped, ended, failed, or for a video without sound. The volume
//   scales it as the desktop program's player does. Sound not taken is kept for 2 s at most.
// - skip() lets time pass like advance() without decoding, for frames replayed unseen.
// - saveState() and restoreState() keep and bring back what a save state needs: the URL, the
//   state of playback and the exact position. Restoring shows the saved frame at once.
// - All calls come from one thread at a time (the core's): the player has no thread of its
//   own; libavcodec's decoding threads work only within a call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media_player.h"

namespace tarvo::retro {

// The one rate of the player's sound, whatever the files hold: 48 kHz, the rate of most
// videos' sound and of the outputs RetroArch drives, so that neither side usually resamples.
inline constexpr int kAudioRate = 48000;

// A frame rate as a fraction, for retro_get_system_av_info and exact frame times.
struct FrameRate {
    int num = 0, den = 1;
    bool known() const { return num > 0 && den > 0; }
    double perSecond() const { return known() ? static_cast<double>(num) / den : 0; }
};

// A view of the current picture; valid until the next call on the player.
struct VideoFrame {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    std::size_t pitch = 0;  // bytes from one row to the next
    bool empty() const { return pixels == nullptr || width <= 0 || height <= 0; }
};

// What a save state keeps of a player.
struct PlayerState {
    enum class Playback : std::uint8_t { Empty, Connecting, Playing, Stopped, Failed };
    std::string url;
    Playback playback = Playback::Empty;
    double position = 0;                 // where playback stands (or the pending seek)
    std::optional<double> pendingSeek;   // set while connecting
    std::optional<double> openAt;        // the start position the connecting URL opens at
    std::optional<double> startPosition; // for the next setURL
    std::string error;                   // why the URL failed
    bool paused = false;
    int volume = 50;
};

class VideoStream;
class SoundStream;
class StreamPool;

class FfmpegPlayer : public platform::MediaPlayer {
public:
    FfmpegPlayer();
    ~FfmpegPlayer() override;
    FfmpegPlayer(const FfmpegPlayer&) = delete;
    FfmpegPlayer& operator=(const FfmpegPlayer&) = delete;

    void setURL(const std::string& path) override;
    std::string URL() const override { return url_; }
    std::string status() override;
    double currentPosition() override;
    void setCurrentPosition(double seconds) override;
    void stop() override;
    bool hasFailed() override { return state_ == State::Failed; }
    std::string errorText() override { return error_; }
    bool isFinished() override;
    void setStartPosition(double seconds) override;
    void setPaused(bool paused) override;
    bool isPaused() const override { return paused_; }
    void setVolume(int percent) override;
    int volume() const override { return volume_; }

    // The core's clock: lets `nanoseconds` of time pass (opening a URL that was set, playing,
    // decoding the picture for the new position and the sound of that time).
    void advance(std::int64_t nanoseconds);
    // Lets time pass as advance() does (opening, playing, the sound's count) but decodes
    // neither picture nor sound: silence is counted, and the next advance() shows the frame of
    // its position exactly and finds the sound afresh there. For replaying frames that nobody
    // sees or hears (a save state restored by replay), so a replay costs one seek, not a
    // decoding of every frame. (A file that tells no length ends where decoding finds its end:
    // until the next advance(), a skip may run past it.)
    void skip(std::int64_t nanoseconds);
    VideoFrame frame() const;
    // Replaces `into` by the sound since the last call (kAudioRate, stereo, interleaved).
    void takeAudio(std::vector<std::int16_t>& into);
    // The open video's frame rate (unknown while none is open).
    FrameRate frameRate() const;

    // Opens files through the pool and gives them back to it when done (it must outlive the
    // player); without one every URL opens its file afresh.
    void usePool(StreamPool* pool) { pool_ = pool; }

    PlayerState saveState() const;
    void restoreState(const PlayerState& state);

private:
    using State = PlayerState::Playback;
    void open();
    void pass(std::int64_t nanoseconds, bool decode);
    void fail(const std::string& cause);
    double duration() const;
    void produceSound(double from, std::int64_t frames, bool playing);
    // Clears the file of the last URL and what was asked for it.
    void reset();

    // Gives the open file to the pool, if any, else closes it.
    void release();

    StreamPool* pool_ = nullptr;
    std::string file_;  // the open file, resolved
    std::unique_ptr<VideoStream> video_;
    std::unique_ptr<SoundStream> sound_;  // none for a video without sound
    std::string url_;
    State state_ = State::Empty;
    std::string error_;
    double position_ = 0;               // seconds from the start of the file
    bool seekPending_ = false;          // the picture is not yet decoded for position_
    bool skipped_ = false;              // time passed unseen since the last picture
    std::optional<double> pendingSeek_;  // asked for while connecting
    std::optional<double> openAt_;       // where the connecting URL opens
    std::optional<double> startPosition_;  // for the next setURL
    bool paused_ = false;
    int volume_ = 50;
    // The clock and the sound counted from it.
    std::int64_t clockNs_ = 0;
    std::int64_t soundFrames_ = 0;  // frames of sound produced since the clock's start
    std::vector<std::int16_t> produced_;
};

}  // namespace tarvo::retro
