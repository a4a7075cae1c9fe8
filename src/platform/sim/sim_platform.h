// The simulated desktop: a virtual clock, scripted keys and joystick, a media player whose
// position moves with the virtual clock, and message boxes that are recorded and dismissed.
// Everything runs headless and deterministically.
//
// Time: every processEvents() advances the clock by 1 ms, runs the actions scheduled up to the
// new time (at()), then fires the timers that fall due, in the order they were created; a
// timer never fires while its own handler runs. pauseMs() advances the clock and runs
// scheduled actions but fires no timers. A message box stays open for messageBoxMs of virtual
// time (scheduled actions run meanwhile; no timer fires), then is dismissed, or sooner by
// joystick button 1 while joystickChosen() holds.
#pragma once

#include <array>
#include <utility>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/control_records.h"
#include "platform/platform.h"
#include "platform/sim/memory_high_scores.h"
#include "platform/virtual_timers.h"

namespace tarvo::sim {

class SimPlatform;

class SimLabel : public platform::Label {
public:
    SimLabel(SimPlatform& sim, std::string window, std::string name) :
        sim_(sim), window_(std::move(window)), name_(std::move(name)) {}
    void setText(const std::string& text) override;
    std::string text() const override { return text_; }
    void setVisible(bool visible) override { visible_ = visible; }
    bool isVisible() const override { return visible_; }
    void setFont(const platform::Font& font) override { font_ = font; }
    platform::Font font() const override { return font_; }
    void setFontSize(double points) override { font_.points = points; }
    void setColors(platform::Color fg, platform::Color bg) override { fg_ = fg; bg_ = bg; }
    void setAlignment(platform::Alignment a) override { alignment_ = a; }
    void setBorder(bool b) override { border_ = b; }

    platform::Color foreground() const { return fg_; }
    platform::Color background() const { return bg_; }
    platform::Alignment alignment() const { return alignment_; }
    bool border() const { return border_; }
    int changes() const { return changes_; }  // how many times setText was called

private:
    SimPlatform& sim_;
    std::string window_, name_, text_;
    bool visible_ = true;
    platform::Font font_;
    platform::Color fg_ = platform::kDefaultColor, bg_ = platform::kDefaultColor;
    platform::Alignment alignment_ = platform::Alignment::Left;
    bool border_ = false;
    int changes_ = 0;
};

// The menu's controls: plain records (platform/control_records.h).
using SimButton = platform::ButtonRecord;
using SimOptionButton = platform::OptionRecord;
using SimFileList = platform::FileListRecord;

// Timers: the virtual clock's (platform/virtual_timers.h), shared with the core's desktop.
using SimTimer = platform::VirtualTimer;

// Plays from 0 at rate 1 on the virtual clock once connectingMs have passed since the URL was
// set. A file that does not exist fails to open (status kStatusError after connecting).
class SimMediaPlayer : public platform::MediaPlayer {
public:
    explicit SimMediaPlayer(SimPlatform& sim, std::string name = "") : sim_(sim), name_(std::move(name)) {}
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
    int volume() const override { return volume_; }
    void setSpeed(double rate) override;
    double speed() const { return speed_; }
    // Kept apart from the media calls (nothing plays differently for it): SimPlatform::nextURLHints.
    void hintNextURL(const std::string& path, double start) override;
    // The pause of the game, apart from the screen's own setPaused.
    void setFrozen(bool frozen) { hold(paused_, frozen); }
    bool isFrozen() const { return frozen_; }

private:
    enum class State { Empty, Connecting, Playing, Stopped, Failed };
    void update();
    void hold(bool paused, bool frozen);
    void log(const std::string& call, const std::string& argument);
    SimPlatform& sim_;
    std::string name_;
    std::string url_;
    State state_ = State::Empty;
    std::int64_t openedAt_ = 0;     // when the URL was set
    std::int64_t baseTime_ = 0;     // clock at basePos_
    double basePos_ = 0;
    double duration_ = 0;
    std::optional<double> pendingSeek_;
    std::optional<double> startPosition_;  // for the next setURL
    std::optional<double> openAt_;         // where the current file opens
    bool paused_ = false;
    bool frozen_ = false;
    int volume_ = 50;
    double speed_ = 1;
};

class SimWindow : public platform::Window {
public:
    SimWindow(SimPlatform& sim, std::string name) : sim_(sim), name_(std::move(name)) {}
    ~SimWindow() override;
    std::string name() const override { return name_; }
    void setCaption(const std::string& c) override { caption_ = c; }
    std::string caption() const override { return caption_; }
    void setOuterSize(int w, int h) override { width_ = w; height_ = h; inner_ = false; }
    void setInnerSize(int w, int h) override { width_ = w; height_ = h; inner_ = true; }
    void setBackground(platform::Color c) override { background_ = c; }
    void setBorderStyle(platform::BorderStyle s) override { border_ = s; }
    void show() override;
    void hide() override { shown_ = false; }
    void repaint() override {}
    void close() override;
    bool isClosed() const override { return closed_; }
    void onClose(std::function<void()> h) override { onClose_ = std::move(h); }

    platform::Label* addLabel(const std::string& name, platform::Rect place) override;
    platform::Button* addButton(const std::string& name, platform::Rect place,
                                const std::string& caption) override;
    platform::OptionButton* addOptionButton(const std::string& name, platform::Rect place,
                                            const std::string& caption) override;
    platform::FileList* addFileList(const std::string& name, platform::Rect place) override;
    platform::MediaPlayer* addMediaPlayer(const std::string& name, platform::Rect place) override;
    platform::Timer* addTimer(const std::string& name, int intervalMs, bool enabled) override;
    void setCaptions(platform::MediaPlayer* player, const std::string& video,
                     std::shared_ptr<const CaptionTrack> track) override {
        captions_.set(player, video, std::move(track));
    }
    // The caption lines that show now ("" for none).
    std::string captionText() const;

    // For tests: the controls by name (nullptr when there is none), and the user's close box.
    SimLabel* label(const std::string& name);
    SimButton* button(const std::string& name);
    SimOptionButton* option(const std::string& name);
    SimFileList* fileList(const std::string& name);
    SimMediaPlayer* media(const std::string& name);
    SimTimer* timer(const std::string& name);
    platform::Rect place(const std::string& controlName) const;
    // The controls that take the focus (buttons, option buttons, file lists), in the order Tab
    // visits them: the order of their adding.
    const std::vector<std::string>& tabOrder() const { return tabOrder_; }
    void userClose() { close(); }
    bool isShown() const { return shown_; }
    platform::Color background() const { return background_; }
    platform::BorderStyle borderStyle() const { return border_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool innerSize() const { return inner_; }
    bool playsVideo() const { return !media_.empty(); }
    void setFrozen(bool frozen);

private:
    SimPlatform& sim_;
    std::string name_, caption_;
    int width_ = 0, height_ = 0;
    bool inner_ = false;
    platform::Color background_ = platform::kDefaultColor;
    platform::BorderStyle border_ = platform::BorderStyle::FixedSingle;
    bool shown_ = false, closed_ = false;
    std::function<void()> onClose_;
    std::map<std::string, platform::Rect> places_;
    std::vector<std::string> tabOrder_;
    std::map<std::string, std::unique_ptr<SimLabel>> labels_;
    std::map<std::string, std::unique_ptr<SimButton>> buttons_;
    platform::OptionGroup optionGroup_;  // before the options, which leave it as they end
    std::vector<std::pair<std::string, std::unique_ptr<SimOptionButton>>> options_;
    std::map<std::string, std::unique_ptr<SimFileList>> fileLists_;
    std::map<std::string, std::unique_ptr<SimMediaPlayer>> media_;
    std::map<std::string, std::unique_ptr<SimTimer>> timers_;
    platform::CaptionShow captions_;
};

class SimKeys : public platform::KeyState {
public:
    SimKeys() = default;
    // A copy carries the keys' state only: the hook belongs to the platform that owns the keys,
    // so a state saved in one run and restored in another never calls back into the first.
    SimKeys(const SimKeys& other) : held_(other.held_), toggled_(other.toggled_) {}
    SimKeys& operator=(const SimKeys& other) {
        held_ = other.held_;
        toggled_ = other.toggled_;
        return *this;
    }

    std::int16_t GetKeyState(int vk) override;
    void press(int vk);
    void release(int vk);
    void releaseAll();
    bool held(int vk) const;
    // Sees each press first; a key that it takes (the stage's own) is not held.
    std::function<bool(int vk)> takesPress;

private:
    // Virtual keys are below 256; an array keeps the polls that read every key cheap.
    std::array<bool, 256> held_{}, toggled_{};
};

class SimJoystick : public platform::Joystick {
public:
    std::uint32_t joyGetPos(unsigned id, platform::JOYINFO* info) override;
    std::uint32_t joyGetDevCapsA(unsigned id, platform::JOYCAPSA* caps, unsigned size) override;

    // The result code of every read (JOYERR_NOERROR when a joystick is attached).
    std::uint32_t result = platform::JOYERR_UNPLUGGED;
    platform::JOYINFO state{};
    std::uint32_t xMax = 65535, yMax = 65535;
    int posReads = 0, capsReads = 0;

    // Attached, centred, no button held.
    void attach();
    void centre();
};

// A call the screens made on a media player: "setURL", "seek" or "stop".
// A hint of the next opening that a player was given (MediaPlayer::hintNextURL).
struct SimNextURLHint {
    std::int64_t t = 0;
    std::string player;
    std::string path;  // "": none
    double start = 0;
};

struct SimMediaCall {
    std::int64_t t = 0;
    std::string player;    // the control's name ("mediaMain", "mediaMovie")
    std::string call;
    std::string argument;  // the URL, or the position in seconds
};

struct SimMessage {
    std::int64_t t = 0;
    std::string title;
    std::string text;
};

class SimPlatform : public platform::Platform {
public:
    SimPlatform();
    ~SimPlatform() override;

    std::unique_ptr<platform::Window> createWindow(const std::string& name) override;
    void messageBox(const std::string& text, const std::string& title) override;
    void processEvents() override;
    platform::KeyState& keys() override { return pause_.keys(); }
    platform::Joystick& joystick() override { return pause_.joystick(); }
    platform::Pause& pause() override { return pause_; }
    std::int64_t nowMs() override { return pause_.gameTime(); }
    void pauseMs(int milliseconds) override;
    HighScoreStore& highScores() override;

    // High scores: the files on disk, as the player keeps them, until keepHighScoresInMemory()
    // makes every later creation, read and save use memoryHighScores() instead.
    void keepHighScoresInMemory() { highScoresInMemory_ = true; }
    // A store of a tool's own for every later creation, read and save (nullptr: as above).
    void useHighScores(HighScoreStore* store) { highScoreStore_ = store; }
    MemoryHighScoreStore& memoryHighScores() { return memoryHighScores_; }

    std::int64_t now() const { return now_; }
    // Runs fn when the clock reaches ms (at once on the next step when ms has passed).
    void at(std::int64_t ms, std::function<void()> fn);
    // Called once for every new ms, after the actions due then: a tool that follows the
    // program step by step.
    std::function<void()> onEachMs;
    // Sets the clock forward before anything has run: a tool that takes up a run from a moment
    // it saved starts there.
    void startAt(std::int64_t ms) { now_ = std::max(now_, ms); }
    void keyDownAt(std::int64_t ms, int vk) { at(ms, [this, vk] { keys_.press(vk); }); }
    void keyUpAt(std::int64_t ms, int vk) { at(ms, [this, vk] { keys_.release(vk); }); }
    SimKeys& simKeys() { return keys_; }
    SimJoystick& simJoystick() { return joystick_; }

    // Media settings.
    int connectingMs = 30;
    // Duration of a video file; the default gives existing files a very long duration and makes
    // missing files fail.
    std::function<std::optional<double>(const std::string& path)> mediaDuration;
    // Why a file failed to open, as the player says it; without it: no such file.
    std::function<std::string(const std::string& path)> mediaError;

    // Message boxes.
    int messageBoxMs = 0;
    const std::vector<SimMessage>& messages() const { return messages_; }
    std::function<void(const SimMessage&)> onMessage;  // called as each box opens

    // Author reports, in order. Each goes to onAuthorReport when that is set, else to the
    // standard error as on the real desktop.
    void authorReport(const std::string& line) override;
    const std::vector<std::string>& authorReports() const { return authorReports_; }
    std::function<void(const std::string& line)> onAuthorReport;

    // Observers for tools and tests.
    std::function<void(const std::string& window, const std::string& label,
                       const std::string& text)> onLabelText;

    // Each caption text as it shows (shown) and as it goes, with the window that shows it.
    std::function<void(const std::string& window, const std::string& text, bool shown)> onCaption;

    // Windows: the open window of that name (the newest one), else nullptr.
    SimWindow* window(const std::string& name);
    // All windows created so far, by name, in creation order (a log of screen openings).
    const std::vector<std::string>& windowLog() const { return windowLog_; }

    // Every call made on a media player, in order, and every showing of a window, by name.
    const std::vector<SimMediaCall>& mediaCalls() const { return mediaCalls_; }
    const std::vector<SimNextURLHint>& nextURLHints() const { return nextURLHints_; }
    // The cues played, as (virtual time, row of the input codes).
    void playCue(int row) override { cues_.emplace_back(now_, row); }
    const std::vector<std::pair<std::int64_t, int>>& cues() const { return cues_; }
    const std::vector<std::string>& shownLog() const { return shownLog_; }

    // A safety net for tests: once the clock passes the limit, every window is closed as if the
    // user had closed it, and no timer fires; a message box or pause that the limit falls in
    // ends there.
    void setTimeLimit(std::int64_t ms) { limit_ = ms; }
    bool timeLimitReached() const { return limitReached_; }

private:
    friend class SimWindow;
    friend class SimLabel;
    friend class SimMediaPlayer;
    void advance(std::int64_t ms, bool fireTimers);
    void runDue();
    // sim_pause.cpp
    platform::PauseHooks pauseHooks();
    bool stageKey(int vk);
    SimWindow* shownScreen();
    void waitOutPause();
    void watchCaptions();

    std::int64_t now_ = 0;
    std::string captionShown_, captionWindow_;
    std::multimap<std::int64_t, std::function<void()>> scheduled_;
    std::vector<std::string> authorReports_;
    platform::VirtualTimers timers_{now_};
    std::vector<SimWindow*> windows_;
    std::vector<std::string> windowLog_;
    std::vector<std::string> shownLog_;
    std::vector<SimMediaCall> mediaCalls_;
    std::vector<SimNextURLHint> nextURLHints_;
    std::vector<std::pair<std::int64_t, int>> cues_;
    std::vector<SimMessage> messages_;
    MemoryHighScoreStore memoryHighScores_;
    bool highScoresInMemory_ = false;
    HighScoreStore* highScoreStore_ = nullptr;
    SimKeys keys_;
    SimJoystick joystick_;
    platform::Pause pause_;
    bool boxOpen_ = false;
    std::int64_t limit_ = -1;
    bool limitReached_ = false;
};

}  // namespace tarvo::sim
