/*
 * Keeps each window and its controls as records that the window owns, and ties them to what the
 * platform shares: the list of windows, the timers, the stream pool and the count of windows
 * shown. The add functions store a control and return a plain pointer to it, which stays good
 * while the window lives, since the controls sit on the heap and are not removed.
 */
#include "platform/retro/retro_controls.h"

#include <algorithm>

#include "platform/retro/ffmpeg_player.h"
#include "platform/retro/retro_platform.h"

namespace tarvo::retro {

using namespace tarvo::platform;

// ---- timers ----------------------------------------------------------------------------------

// ---- windows ---------------------------------------------------------------------------------

RetroWindow::RetroWindow(RetroPlatform& platform, std::string name) :
    platform_(platform), name_(std::move(name)) {
    // The platform holds a bare pointer to this window, so the destructor must take it out again.
    platform_.windows_.push_back(this);
}

RetroWindow::~RetroWindow() { std::erase(platform_.windows_, this); }

std::string RetroWindow::captionText() const { return captions_.textNow(platform_.captionsShown()); }

void RetroWindow::setOuterSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void RetroWindow::setInnerSize(int width, int height) {
    width_ = width;
    height_ = height;
}

void RetroWindow::show() {
    if (closed_) return;
    // Only a change from hidden to shown takes a new number: at a count of 2, a window shown again
    // after hide() gets 3, while showing a visible one changes nothing.
    if (!shown_) shownSerial_ = ++platform_.shownCount_;
    shown_ = true;
}

void RetroWindow::close() {
    if (closed_) return;
    // Set before anything else, so that a close() or show() called from the handler returns at
    // once; the handler runs last, with timers off and players stopped.
    closed_ = true;
    shown_ = false;
    platform_.pause_.resume();  // only the shown screen is ever paused
    for (auto& timer : timers_) timer->setEnabled(false);
    for (auto& placed : players_) placed.player->stop();
    if (onClose_) onClose_();
}

Label* RetroWindow::addLabel(const std::string&, Rect place) {
    labels_.push_back(std::make_unique<RetroLabel>(place));
    return labels_.back().get();
}

Button* RetroWindow::addButton(const std::string&, Rect, const std::string& caption) {
    buttons_.push_back(std::make_unique<ButtonRecord>());
    buttons_.back()->setCaption(caption);
    return buttons_.back().get();
}

OptionButton* RetroWindow::addOptionButton(const std::string&, Rect, const std::string& caption) {
    options_.push_back(std::make_unique<OptionRecord>(optionGroup_));
    options_.back()->setCaption(caption);
    return options_.back().get();
}

FileList* RetroWindow::addFileList(const std::string&, Rect) {
    fileLists_.push_back(std::make_unique<FileListRecord>());
    return fileLists_.back().get();
}

MediaPlayer* RetroWindow::addMediaPlayer(const std::string&, Rect place) {
    players_.push_back(PlacedPlayer{place, std::make_unique<FfmpegPlayer>()});
    players_.back().player->usePool(platform_.streamPool());
    return players_.back().player.get();
}

Timer* RetroWindow::addTimer(const std::string&, int intervalMs, bool enabled) {
    timers_.push_back(std::make_unique<RetroTimer>(platform_.timers_, intervalMs, enabled));
    return timers_.back().get();
}

}  // namespace tarvo::retro
