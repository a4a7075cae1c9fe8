// The libretro core's desktop: windows whose controls are drawn by the core itself, timers and
// media players on a virtual clock that the front end drives one frame at a time, and the
// RetroPad and keyboard as joystick 0 and the key state.
//
// Time: the clock counts whole milliseconds. processEvents() moves it on by 1 ms and fires the
// timers then due, in the order they were created (a timer never fires inside its own
// handler); pauseMs() moves it without firing timers; a message box moves it 1 ms at a time
// until the player closes the box. Every media player's clock moves with it. The clock never
// passes the end of the current frame (setFrameEnd): a step that would pass it first calls
// the frame hook, which hands control to the front end and returns when the next frame begins,
// with that frame's input applied. Once halt() has been called every step throws RunAbandoned,
// so a run of screens blocked anywhere in a step unwinds to its start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pause.h"
#include "platform/platform.h"
#include "platform/retro/ffmpeg_player.h"
#include "platform/retro/retro_controls.h"
#include "platform/retro/stream_pool.h"

namespace tarvo::retro {

// Thrown out of a clock step once the run of screens is to end (the content is unloaded or a
// save state replaces the run).
struct RunAbandoned {};

// What the player holds in one frame: the desktop keys and joystick 0 of the contract.
struct HeldInput {
    std::uint32_t buttons = 0;  // joystick bits: 1 to 4 the scene's, 9 Back, 10 Start
    bool left = false, right = false, up = false, down = false;
    std::vector<int> keys;      // virtual keys held (VK_1, VK_2, VK_ESCAPE, VK_RETURN, ...)
    bool operator==(const HeldInput&) const = default;
};

inline constexpr int kVkReturn = 0x0D;

class RetroKeys : public platform::KeyState {
public:
    static constexpr std::size_t kKeyCount = 256;  // virtual keys are below 256
    std::int16_t GetKeyState(int virtualKey) override;
    // The keys held from now on: a key that was up and is now held flips its toggle.
    void hold(const std::vector<int>& keys);
    bool held(int virtualKey) const;
    // The toggles, one bit a key, for a save state.
    std::vector<bool> toggles() const { return {toggled_.begin(), toggled_.end()}; }
    void setToggles(const std::vector<bool>& toggles);

private:
    std::vector<bool> held_ = std::vector<bool>(kKeyCount), toggled_ = std::vector<bool>(kKeyCount);
};

// Always attached, as a RetroPad is: the stick reads 0 or kAxisMax at its ends, else the middle.
class RetroJoystick : public platform::Joystick {
public:
    static constexpr std::uint32_t kAxisMax = 65535;
    std::uint32_t joyGetPos(unsigned id, platform::JOYINFO* info) override;
    std::uint32_t joyGetDevCapsA(unsigned id, platform::JOYCAPSA* caps, unsigned size) override;
    void hold(const HeldInput& input) { input_ = input; }

private:
    HeldInput input_;
};


// A message box while it is open, for the drawing.
struct OpenBox {
    std::string text, title;
};

class RetroPlatform : public platform::Platform {
public:
    RetroPlatform();
    ~RetroPlatform() override;

    std::unique_ptr<platform::Window> createWindow(const std::string& name) override;
    void messageBox(const std::string& text, const std::string& title) override;
    void authorReport(const std::string& line) override;
    void processEvents() override;
    // Read through the pause (platform/pause.h); its clock stands still while paused.
    platform::KeyState& keys() override { return pause_.keys(); }
    platform::Joystick& joystick() override { return pause_.joystick(); }
    platform::Pause& pause() override { return pause_; }
    std::int64_t nowMs() override { return pause_.gameTime(); }
    void pauseMs(int milliseconds) override;
    HighScoreStore& highScores() override { return store_ ? *store_ : fileHighScores(); }

    // ---- for the core ----
    void useHighScores(HighScoreStore* store) { store_ = store; }
    // The open files of players gone, for the players created from now on (platform's owner
    // keeps it beyond the platform).
    void useStreamPool(StreamPool* pool) { pool_ = pool; }
    StreamPool* streamPool() const { return pool_; }
    // Where author reports and other lines for the log go.
    std::function<void(const std::string& line)> onReport;
    // Told of each message box as it opens.
    std::function<void(const OpenBox& box)> onMessage;
    // Called by a step that would pass the frame's end; see above.
    std::function<void()> onFrameEnd;
    void setFrameEnd(std::int64_t ms) { frameEnd_ = ms; }
    // From here on every step throws RunAbandoned.
    void halt() { halted_ = true; }
    bool isHalted() const { return halted_; }
    // The clock of a run taken up from a save state (before any window exists).
    void startAt(std::int64_t ms) { now_ = ms; }
    // The input of the frame that begins. P and Pause (pause or resume) and Esc while paused
    // (leave) are the stage's own keys: they never reach the key state.
    void hold(const HeldInput& input);
    // A run taken up from a save state: the pad held there is no new press for the pause.
    void takeHeldPad() { platform::Pause::StartClaim settle(pause_); }
    const HeldInput& held() const { return held_; }
    RetroKeys& retroKeys() { return keys_; }

    // Lets every media player's clock reach `ns` (never backwards): the end of a frame falls
    // between two milliseconds.
    void advancePlayersTo(std::int64_t ns);
    // While frames are replayed unseen (a save state restored), the players only count their
    // time (FfmpegPlayer::skip); at the end each decodes the picture of where it stands.
    void setUnseen(bool unseen);
    // The window the player sees: the newest one that is shown and not closed; nullptr between
    // two screens.
    RetroWindow* shownWindow() const;
    const OpenBox* openBox() const { return box_.get(); }
    bool isPaused() const { return pause_.isPaused(); }
    // Every media player of the open windows, for the sound.
    std::vector<FfmpegPlayer*> players() const;

private:
    friend class RetroWindow;
    void step(std::int64_t ms, bool fireTimers);
    platform::PauseHooks pauseHooks();
    void waitOutPause();
    void checkHalted() const {
        if (halted_) throw RunAbandoned{};
    }

    std::int64_t now_ = 0;
    std::int64_t frameEnd_ = 0;
    std::int64_t playersNs_ = 0;
    std::int64_t shownCount_ = 0;
    bool halted_ = false;
    bool frozen_ = false;  // the pause holds the shown screen
    bool unseen_ = false;
    HeldInput held_;
    RetroKeys keys_;
    RetroJoystick joystick_;
    platform::Pause pause_;
    HighScoreStore* store_ = nullptr;
    StreamPool* pool_ = nullptr;
    std::unique_ptr<OpenBox> box_;
    std::vector<RetroWindow*> windows_;
    platform::VirtualTimers timers_{now_};
};

}  // namespace tarvo::retro
