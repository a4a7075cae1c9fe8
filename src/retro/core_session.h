// One loaded game in the libretro core: the program's own screens, unchanged, on the core's
// desktop, driven one frame at a time by the front end.
//
// The screens run on a thread of their own, in strict turns with the front end's thread: a
// frame hands the turn to the screens, which run until their clock reaches the frame's end
// and hand it back. Only one of the two threads ever runs, so the screens and the core share
// their records without locks beyond the hand-over, and every call into the front end is made
// on its own thread. (The screens' loops are plain nested calls -- a poll loop around the
// event processing, a message box or a "play" wait inside a timer handler -- so stackless
// coroutines would have to rewrite each screen; a thread keeps them as they are.)
//
// A save state holds the moment the screen shown was opened (the game's record, the game
// screen's record, the clock, the key toggles) and every change of input since; restoring
// opens that screen afresh at that moment and plays the frames since with the same input,
// which the virtual clock makes exact: the same frame shows and the same outcome follows.
// The frames on the way are played unseen, in one turn of the screens' thread: the players
// count their time without decoding, and the frame reached is decoded once (or shown from the
// pictures a video keeps, for a state a frame or two back). A state is checked against the
// loaded game before anything changes (core_state.h).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/assists.h"
#include "game/game_state.h"
#include "game/scene_player.h"
#include "platform/retro/retro_platform.h"
#include "platform/retro/screen_painter.h"
#include "game/high_score.h"
#include "runtime/screen.h"

namespace tarvo::retro {

inline constexpr int kFramesPerSecond = 60;
inline constexpr int kSamplesPerFrame = kAudioRate / kFramesPerSecond;  // stereo frames

// The end of frame k in whole milliseconds, and exactly in nanoseconds (rounded up, so that the
// sound counted from the clock holds exactly kSamplesPerFrame a frame).
std::int64_t frameEndMs(std::int64_t frame);
std::int64_t frameEndNs(std::int64_t frame);

// The input of one frame as one word: joystick bits 0-10 (buttons 1 to 11), the stick's ends
// at bits 11-14 (left, right, up, down), the keys at 16 on (kInputKeys in order).
using InputWord = std::uint32_t;
HeldInput decodeInput(InputWord word);
inline constexpr std::uint32_t kStickLeft = 1u << 11, kStickRight = 1u << 12, kStickUp = 1u << 13,
                               kStickDown = 1u << 14;
// The bit of a desktop key in an input word (0 for keys the core does not pass on).
std::uint32_t keyBit(int virtualKey);
// Every bit an input word can hold.
InputWord knownInputBits();

enum class LogLevel { Info, Warning, Error };
using LogSink = std::function<void(LogLevel, const std::string&)>;

struct SessionRun;
struct InputChange;
struct SavedState;

// Changes of input one screen's opening can hold in a save state: a change every frame for
// over nine minutes, far more than a scene asks of a player.
inline constexpr std::size_t kMostInputChanges = 32768;

// The assists the core plays with: its own defaults, none, until a core option sets them (the
// option's value goes to CoreSession::load).
inline Assists coreDefaultAssists() { return {}; }

class CoreSession {
public:
    // Loads the definition as the main menu's Play does, in joystick mode; nullptr when it is
    // refused (*error holds the player's message).
    static std::unique_ptr<CoreSession> load(const std::filesystem::path& definition,
                                             const std::filesystem::path& saveFolder, LogSink log,
                                             std::string* error, const Assists& assists = coreDefaultAssists());
    ~CoreSession();
    CoreSession(const CoreSession&) = delete;
    CoreSession& operator=(const CoreSession&) = delete;

    // One frame: the input held during it, the screens' run to its end, the picture and sound.
    // Without paint the picture is left as it was (a frame the front end will not show).
    void runFrame(InputWord input, bool paint = true);
    const std::vector<std::uint32_t>& picture() const { return picture_; }
    // The score line over the picture, which then fills the frame (ScreenPainter).
    void setScoreLineOver(bool over) { painter_.setLinesOverPicture(over); }
    // This frame's sound: kSamplesPerFrame stereo frames, interleaved.
    const std::vector<std::int16_t>& sound() const { return sound_; }
    // The screens have ended: the player left the title (as Esc) or the program would end.
    bool hasEnded() const;
    std::int64_t frame() const { return frame_; }
    std::int64_t nowMs() const;
    const GameState& game() const;
    // The screen shown (None once the screens have ended).
    ScreenId screen() const;

    // The moment a screen was opened (core_run.h).
    struct Checkpoint;

    // Tells a tracing tool what the screens do, in this run and in every run a restore starts.
    void setObserver(Observer* observer);

    std::size_t stateSize() const { return stateSize_; }
    bool saveState(void* data, std::size_t size) const;
    // False, with the run unchanged and the reason in the log, for data that is no state of
    // this game or holds anything out of its bounds (core_state.h).
    bool restoreState(const void* data, std::size_t size);

private:
    CoreSession(std::filesystem::path definition, LogSink log);
    void start(const Checkpoint& from);
    void startThread(SessionRun& run, const Checkpoint& from);
    void stop();
    // Lines from the screens' thread wait for the front end's: the front end is called on its own.
    void screensLog(LogLevel level, std::string line);
    void flushLog();
    // On the screens' thread: the runner opens a screen.
    void screenOpening(ScreenId id);
    // Runs the screens to the end of frame_ with input; then the players to its exact end.
    void stepScreens(InputWord input);
    // The start of the next frame: its number, its input, its end.
    void beginFrame(InputWord input);
    // On the screens' thread at a frame's end: while a restore replays, goes on to the next
    // frame at once (true) instead of handing the turn to the front end.
    bool replayFrameEnd();
    void mixSound();
    // The size of every state of this game: the largest records its files can give, and room
    // for kMostInputChanges changes of input since the screen shown opened.
    std::size_t computeStateSize() const;
    // Why the state cannot be taken up in this game ("" when it can); brings the paths it holds
    // to this copy of the game.
    std::string checkState(SavedState& state) const;
    // The videos the game's scene scripts name, resolved in its folder.
    std::vector<std::string> videosOfScripts() const;
    // Opens the checkpoint's screen afresh and plays the frames up to `frame` with the changes.
    void replay(const Checkpoint& from, const std::vector<InputChange>& changes, std::int64_t frame);

    std::filesystem::path definition_;
    std::filesystem::path folder_;
    LogSink log_;
    GameState loaded_;  // the game as loaded, before its title opened
    std::vector<std::string> warnings_;
    std::vector<std::string> videos_;  // videosOfScripts()
    ScreenId title_ = ScreenId::None;
    // The game's folder, else (where it cannot be written) the front end's save folder.
    std::unique_ptr<HighScoreStore> store_;
    Assists assists_;
    std::filesystem::path assistedScores_;  // "": no save folder, no assisted best kept
    StreamPool streams_;  // outlives every run's players
    std::unique_ptr<SessionRun> run_;
    ScreenPainter painter_;
    std::vector<std::uint32_t> picture_;
    std::vector<std::int16_t> sound_;
    std::int64_t frame_ = 0;
    std::size_t stateSize_ = 0;
    std::uint64_t contentHash_ = 0;
    Observer* observer_ = nullptr;
    std::mutex logMutex_;
    std::vector<std::pair<LogLevel, std::string>> pendingLog_;
    bool captionsShown_ = true;  // C turns them off and on; kept from run to run
    // The frames a restore replays, up to `to`, with their changes of input.
    struct Replay {
        std::int64_t to = -1;
        const std::vector<InputChange>* changes = nullptr;
        std::size_t next = 0;
        InputWord input = 0;
        InputWord inputOf(std::int64_t frame);
    } replay_;
};

}  // namespace tarvo::retro
