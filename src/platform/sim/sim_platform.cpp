/*
 * Runs the simulated desktop from one clock, now_, which advance() moves a millisecond at a time,
 * serving scheduled actions, the pad, captions and the observer at each step. Timers fire only
 * after such a step made by processEvents(). Media players do nothing as time passes: they work
 * out their state and position from the clock when asked. Windows are owned by their creator and
 * listed in the platform by plain pointer, so the platform must outlive them.
 */
#include "platform/sim/sim_platform.h"
#include "system/files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <utility>

namespace tarvo::sim {

using namespace tarvo::platform;

// ---- controls --------------------------------------------------------------------------------

void SimLabel::setText(const std::string& text) {
    ++changes_;
    // A repeated text has been counted as a call but is not reported to onLabelText.
    if (text == text_) return;
    text_ = text;
    if (sim_.onLabelText) sim_.onLabelText(window_, name_, text_);
}

// ---- media player ----------------------------------------------------------------------------

void SimMediaPlayer::log(const std::string& call, const std::string& argument) {
    sim_.mediaCalls_.push_back(SimMediaCall{sim_.now_, name_, call, argument});
}

void SimMediaPlayer::hintNextURL(const std::string& path, double start) {
    sim_.nextURLHints_.push_back(SimNextURLHint{sim_.now_, name_, path, start});
}

// Pause, freeze, volume and speed carry over to the new file; only the position and the pending
// seek start afresh.
void SimMediaPlayer::setURL(const std::string& path) {
    log("setURL", path);
    url_ = path;
    pendingSeek_.reset();
    // A start position serves one opening: a second setURL without a new setStartPosition opens at
    // 0.
    openAt_ = std::exchange(startPosition_, std::nullopt);
    basePos_ = 0;
    state_ = path.empty() ? State::Empty : State::Connecting;
    openedAt_ = sim_.now_;
}

void SimMediaPlayer::setStartPosition(double seconds) {
    log("start", std::to_string(seconds));
    // Zero, negative and non-finite values clear a position set earlier.
    if (std::isfinite(seconds) && seconds > 0) startPosition_ = seconds;
    else startPosition_.reset();
}

void SimMediaPlayer::setPaused(bool paused) {
    if (paused == paused_) return;
    log(paused ? "pause" : "resume", "");
    hold(paused, frozen_);
}

// Takes the position under the old flags before storing the new ones. Playing from 0 since 30 ms
// and paused at 1030, basePos_ becomes 1.0; resumed at 5030, baseTime_ moves there, so at 5530 the
// position is 1.5 and the wait is not counted.
void SimMediaPlayer::hold(bool paused, bool frozen) {
    update();
    if (state_ == State::Playing) {
        basePos_ = currentPosition();  // the position stands still, or goes on, from here
        baseTime_ = sim_.now_;
    }
    paused_ = paused;
    frozen_ = frozen;
}

void SimMediaPlayer::setSpeed(double rate) {
    // Written as a negation so that NaN is refused as well.
    if (!(rate > 0) || rate == speed_) return;
    log("speed", std::to_string(rate));
    // Without this the new rate would apply to time already played. After 2 s at rate 1, a change
    // to rate 2 gives 4 s one second later, not 6.
    hold(paused_, frozen_);  // the position so far at the old rate
    speed_ = rate;
}

void SimMediaPlayer::setVolume(int percent) {
    volume_ = std::clamp(percent, 0, 100);
    log("volume", std::to_string(volume_));
}

// Completes an opening once connectingMs have passed. Nothing calls this as the clock moves, so
// each method that depends on the state calls it first.
void SimMediaPlayer::update() {
    if (state_ != State::Connecting || sim_.now_ - openedAt_ < sim_.connectingMs) return;
    std::optional<double> duration;
    if (sim_.mediaDuration) {
        duration = sim_.mediaDuration(url_);
    } else {
        std::error_code ec;
        // With the error code a path that cannot be examined counts as missing instead of
        // throwing.
        if (std::filesystem::is_regular_file(files::pathOf(url_), ec)) duration = 1e6;
    }
    if (!duration) {
        state_ = State::Failed;
        return;
    }
    duration_ = *duration;
    state_ = State::Playing;
    basePos_ = std::clamp(openAt_.value_or(0.0), 0.0, duration_);
    // Counted from when the opening was due, not from this read. Set at 100 with 30 ms to connect
    // and first read at 1130, the position is already 1.0.
    baseTime_ = openedAt_ + sim_.connectingMs;
    // A seek made while connecting overrides the start position.
    if (pendingSeek_) {  // applied as the file opened, however late this read comes
        basePos_ = std::clamp(*pendingSeek_, 0.0, duration_);
        pendingSeek_.reset();
    }
}

std::string SimMediaPlayer::status() {
    update();
    switch (state_) {
        case State::Empty: return kStatusReady;
        case State::Connecting: return kStatusConnecting;
        case State::Stopped: return kStatusStopped;
        case State::Failed: return kStatusError;
        // The end is no state of its own, so a seek back from it makes the status playing again.
        case State::Playing: return currentPosition() >= duration_ ? kStatusEnded : kStatusPlaying;
    }
    return kStatusReady;
}

double SimMediaPlayer::currentPosition() {
    update();
    switch (state_) {
        case State::Playing:
            if (paused_ || frozen_) return basePos_;
            // With basePos_ 10, baseTime_ 1000 and speed 2, a clock of 3500 gives 10 + 2.5 * 2 =
            // 15, held at the duration.
            return std::min(duration_, basePos_ + static_cast<double>(sim_.now_ - baseTime_) / 1000.0 * speed_);
        case State::Stopped: return basePos_;
        case State::Connecting: return pendingSeek_.value_or(0.0);  // a seek reads back at once
        default: return 0;
    }
}

void SimMediaPlayer::setCurrentPosition(double seconds) {
    log("seek", std::to_string(seconds));
    update();
    if (!std::isfinite(seconds)) return;
    switch (state_) {
        // The duration is not known yet, so update() clamps the value on opening. A later seek
        // replaces this one.
        case State::Connecting: pendingSeek_ = seconds; break;
        case State::Playing:
            basePos_ = std::clamp(seconds, 0.0, duration_);
            baseTime_ = sim_.now_;
            break;
        case State::Stopped: basePos_ = std::max(0.0, seconds); break;
        default: break;
    }
}

// Empty and failed players keep their state. Once stopped, a player leaves that state only through
// setURL.
void SimMediaPlayer::stop() {
    log("stop", "");
    update();
    if (state_ == State::Playing || state_ == State::Connecting) {
        state_ = State::Stopped;
        basePos_ = 0;
        pendingSeek_.reset();
    }
}

bool SimMediaPlayer::hasFailed() {
    update();
    return state_ == State::Failed;
}

std::string SimMediaPlayer::errorText() {
    if (!hasFailed()) return "";
    if (sim_.mediaError) return sim_.mediaError(url_);
    return "the file does not exist";
}

// Empty, stopped and failed players count as finished, so a wait for the end of a video does not
// hang on a file that failed to open.
bool SimMediaPlayer::isFinished() {
    update();
    if (state_ == State::Playing) return currentPosition() >= duration_;
    return state_ != State::Connecting;
}

// ---- window ----------------------------------------------------------------------------------

SimWindow::~SimWindow() {
    auto& windows = sim_.windows_;
    // Takes the plain pointer out of the platform's list before it dangles.
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
}

std::string SimWindow::captionText() const { return captions_.textNow(sim_.captionsShown()); }

void SimWindow::show() {
    if (closed_) return;
    shown_ = true;
    sim_.shownLog_.push_back(name_);
}

void SimWindow::close() {
    if (closed_) return;
    // Set before anything else: a close() called again from the handler returns at once, and the
    // pause hook skips this window, leaving its timers and players frozen.
    closed_ = true;
    shown_ = false;
    sim_.pause_.resume();  // only the shown screen is ever paused
    for (auto& [name, timer] : timers_) timer->setEnabled(false);
    for (auto& [name, player] : media_) player->stop();
    // Last, so the handler finds the timers off and the players stopped.
    if (onClose_) onClose_();
}

Label* SimWindow::addLabel(const std::string& name, Rect place) {
    places_[name] = place;
    // The window owns its controls. Adding a name again destroys the earlier control, and pointers
    // to it with it.
    auto& slot = labels_[name];
    slot = std::make_unique<SimLabel>(sim_, name_, name);
    return slot.get();
}

Button* SimWindow::addButton(const std::string& name, Rect place, const std::string& caption) {
    places_[name] = place;
    tabOrder_.push_back(name);
    auto& slot = buttons_[name];
    slot = std::make_unique<SimButton>();
    slot->setCaption(caption);
    return slot.get();
}

OptionButton* SimWindow::addOptionButton(const std::string& name, Rect place,
                                         const std::string& caption) {
    places_[name] = place;
    tabOrder_.push_back(name);
    // Each option is allocated on its own, so pointers handed out stay valid as the vector grows.
    options_.emplace_back(name, std::make_unique<SimOptionButton>(optionGroup_));
    options_.back().second->setCaption(caption);
    return options_.back().second.get();
}

FileList* SimWindow::addFileList(const std::string& name, Rect place) {
    places_[name] = place;
    tabOrder_.push_back(name);
    auto& slot = fileLists_[name];
    slot = std::make_unique<SimFileList>();
    return slot.get();
}

MediaPlayer* SimWindow::addMediaPlayer(const std::string& name, Rect place) {
    places_[name] = place;
    auto& slot = media_[name];
    slot = std::make_unique<SimMediaPlayer>(sim_, name);
    return slot.get();
}

Timer* SimWindow::addTimer(const std::string& name, int intervalMs, bool enabled) {
    auto& slot = timers_[name];
    // Built on the platform's shared timers_, through which processEvents() fires the timers of
    // every window.
    slot = std::make_unique<SimTimer>(sim_.timers_, intervalMs, enabled);
    return slot.get();
}

// Gives nullptr for an unknown name; unlike operator[], find() adds no empty entry.
template <typename Map>
static auto* findIn(Map& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

SimLabel* SimWindow::label(const std::string& name) { return findIn(labels_, name); }
SimButton* SimWindow::button(const std::string& name) { return findIn(buttons_, name); }
SimFileList* SimWindow::fileList(const std::string& name) { return findIn(fileLists_, name); }
SimMediaPlayer* SimWindow::media(const std::string& name) { return findIn(media_, name); }
SimTimer* SimWindow::timer(const std::string& name) { return findIn(timers_, name); }

SimOptionButton* SimWindow::option(const std::string& name) {
    for (auto& [n, option] : options_)
        if (n == name) return option.get();
    return nullptr;
}

Rect SimWindow::place(const std::string& controlName) const {
    auto it = places_.find(controlName);
    return it == places_.end() ? Rect{} : it->second;
}

// ---- keys and joystick -----------------------------------------------------------------------

namespace {
// Guards the index into the 256-entry arrays, so other codes read as up and presses of them are
// ignored.
bool isKey(int vk) { return vk >= 0 && vk < 256; }
}  // namespace

std::int16_t SimKeys::GetKeyState(int vk) {
    return isKey(vk) ? keyStateWord(held_[vk], toggled_[vk]) : keyStateWord(false, false);
}

void SimKeys::press(int vk) {
    // A repeat while the key is down is ignored, so holding it does not flip the toggle again.
    if (!isKey(vk) || held_[vk]) return;
    // A key taken here is neither held nor toggled. With no release between, a second press of it
    // therefore acts again.
    if (takesPress && takesPress(vk)) return;
    held_[vk] = true;
    toggled_[vk] = !toggled_[vk];
}

void SimKeys::release(int vk) {
    if (isKey(vk)) held_[vk] = false;
}

void SimKeys::releaseAll() { held_.fill(false); }

bool SimKeys::held(int vk) const { return isKey(vk) && held_[vk]; }

std::uint32_t SimJoystick::joyGetPos(unsigned id, JOYINFO* info) {
    ++posReads;
    // Only device 0 exists; other ids are unplugged whatever result says.
    if (id != 0) return JOYERR_UNPLUGGED;
    if (result != JOYERR_NOERROR) return result;
    if (info) *info = state;
    return JOYERR_NOERROR;
}

std::uint32_t SimJoystick::joyGetDevCapsA(unsigned id, JOYCAPSA* caps, unsigned size) {
    ++capsReads;
    // Checked before the device, so a null or short buffer gives this error even with no joystick
    // attached.
    if (!caps || size < sizeof(JOYCAPSA)) return MMSYSERR_INVALPARAM;
    if (id != 0) return JOYERR_UNPLUGGED;
    if (result != JOYERR_NOERROR) return result;
    *caps = JOYCAPSA{};
    caps->wXmax = xMax;
    caps->wYmax = yMax;
    caps->wNumButtons = 4;
    return JOYERR_NOERROR;
}

void SimJoystick::attach() {
    result = JOYERR_NOERROR;
    centre();
}

void SimJoystick::centre() {
    // Integer halves: a range of 65535 centres at 32767.
    state = JOYINFO{xMax / 2, yMax / 2, 0, 0};
}

// ---- platform --------------------------------------------------------------------------------

SimPlatform::SimPlatform() : pause_(keys_, joystick_, pauseHooks()) {
    // Lets the stage see each press before the program can poll it.
    keys_.takesPress = [this](int vk) { return stageKey(vk); };
}
SimPlatform::~SimPlatform() = default;

std::unique_ptr<Window> SimPlatform::createWindow(const std::string& name) {
    auto window = std::make_unique<SimWindow>(*this, name);
    // The caller owns the window; this pointer lasts until the window's destructor removes it.
    windows_.push_back(window.get());
    windowLog_.push_back(name);
    return window;
}

void SimPlatform::messageBox(const std::string& text, const std::string& title) {
    messages_.push_back(SimMessage{now_, title, text});
    // The box does not count as open yet, so a stage key pressed by the observer still acts.
    if (onMessage) onMessage(messages_.back());
    boxOpen_ = true;
    // Clears boxOpen_ on every way out, also when a scheduled action throws.
    struct Closed {
        bool& open;
        ~Closed() { open = false; }
    } closed{boxOpen_};
    if (!joystickChosen()) {
        advance(messageBoxMs, false);
        return;
    }
    // The player may close it sooner with button 1; the clock goes on a millisecond at a time.
    platform::OkButtonWatch ok;
    // The pad is read before the first millisecond and again after each one.
    for (int i = 0; i < messageBoxMs && !limitReached_ && !ok.closes(joystick_); ++i) advance(1, false);
}

void SimPlatform::authorReport(const std::string& line) {
    authorReports_.push_back(line);
    if (onAuthorReport) onAuthorReport(line);
    else std::cerr << line << '\n';
}

void SimPlatform::processEvents() {
    advance(1, true);
    // A pause that began in this step is waited out here, so the caller goes on only when it is
    // over or the time limit is reached.
    waitOutPause();
}

void SimPlatform::pauseMs(int milliseconds) {
    advance(std::max(0, milliseconds), false);
    waitOutPause();
}

void SimPlatform::at(std::int64_t ms, std::function<void()> fn) {
    // Actions for the same millisecond run in the order they were added.
    scheduled_.emplace(ms, std::move(fn));
}

SimWindow* SimPlatform::window(const std::string& name) {
    SimWindow* found = nullptr;
    for (SimWindow* w : windows_) {
        if (w->name() != name) continue;
        // The newest open window wins. When all of that name are closed, the newest one that still
        // exists is returned.
        if (!w->isClosed() || !found || found->isClosed()) found = w;
    }
    return found;
}

void SimPlatform::watchCaptions() {
    const SimWindow* shown = shownScreen();
    const std::string text = shown ? shown->captionText() : std::string();
    if (text == captionShown_) return;
    // The old text's end is reported before the new one's start, and under the window that showed
    // it, which may no longer be the shown one.
    if (!captionShown_.empty() && onCaption) onCaption(captionWindow_, captionShown_, false);
    captionShown_ = text;
    if (text.empty()) return;
    captionWindow_ = shown->name();
    if (onCaption) onCaption(captionWindow_, text, true);
}

void SimPlatform::advance(std::int64_t ms, bool fire) {
    for (std::int64_t i = 0; i < ms; ++i) {
        ++now_;
        runDue();
        // While a box is open, the pad serves the box and not the pause.
        if (!boxOpen_) pause_.watchPad();
        watchCaptions();
        if (onEachMs) onEachMs();
        // A message box or pause that the limit falls in ends there; each call still moves
        // the clock, so a wait for it comes to an end.
        if (limit_ >= 0 && now_ > limit_) break;
    }
    // With a limit of 100, the windows close at 101. This runs on each later call too, closing
    // windows opened since.
    if (limit_ >= 0 && now_ > limit_) {
        limitReached_ = true;
        // A copy, since a close handler that opens a window changes windows_ during the loop.
        std::vector<SimWindow*> open = windows_;
        for (SimWindow* w : open) w->close();
    }
    if (fire && !limitReached_) timers_.fireDue();
}

void SimPlatform::runDue() {
    while (!scheduled_.empty() && scheduled_.begin()->first <= now_) {
        // Moved out and erased before the call, because the action may add others or advance the
        // clock and come back here; left in place, it would run twice.
        auto fn = std::move(scheduled_.begin()->second);
        scheduled_.erase(scheduled_.begin());
        fn();
    }
}

HighScoreStore& SimPlatform::highScores() {
    // A tool's own store comes first, then memory, then the disk. It is not owned and must stay
    // alive while in use.
    if (highScoreStore_) return *highScoreStore_;
    return highScoresInMemory_ ? static_cast<HighScoreStore&>(memoryHighScores_) : fileHighScores();
}

}  // namespace tarvo::sim
