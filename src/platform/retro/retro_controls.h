// The core's windows and controls: plain records of what the screens set, which the core's
// drawing reads each frame. Nothing here draws or waits.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/control_records.h"
#include "platform/virtual_timers.h"
#include "platform/window.h"

namespace tarvo::retro {

// Declarations are enough here: the platform is held by reference and the players by pointer, and
// the window's constructor and destructor, which need the complete player type, are defined in the
// source file.
class RetroPlatform;
class FfmpegPlayer;

// The place is fixed when the label is built; everything else can change at any time and is simply
// read at the next drawing.
class RetroLabel : public platform::Label {
public:
    explicit RetroLabel(platform::Rect place) : place_(place) {}
    void setText(const std::string& text) override { text_ = text; }
    std::string text() const override { return text_; }
    void setVisible(bool visible) override { visible_ = visible; }
    bool isVisible() const override { return visible_; }
    void setFont(const platform::Font& font) override { font_ = font; }
    platform::Font font() const override { return font_; }
    // Changes the size alone; a later setFont() replaces the size along with the rest of the font.
    void setFontSize(double points) override { font_.points = points; }
    void setColors(platform::Color fg, platform::Color bg) override { fg_ = fg; bg_ = bg; }
    void setAlignment(platform::Alignment alignment) override { alignment_ = alignment; }
    void setBorder(bool singleBorder) override { border_ = singleBorder; }

    // The text without a copy, for the drawing of every frame.
    const std::string& content() const { return text_; }
    platform::Rect place() const { return place_; }
    platform::Color foreground() const { return fg_; }
    platform::Color background() const { return bg_; }
    platform::Alignment alignment() const { return alignment_; }
    bool border() const { return border_; }

private:
    platform::Rect place_;
    std::string text_;
    bool visible_ = true;
    platform::Font font_;
    platform::Color fg_ = platform::kDefaultColor, bg_ = platform::kDefaultColor;
    platform::Alignment alignment_ = platform::Alignment::Left;
    bool border_ = false;
};

// Timers: the virtual clock's (platform/virtual_timers.h), shared with the simulated desktop.
using RetroTimer = platform::VirtualTimer;

class RetroWindow : public platform::Window {
public:
    RetroWindow(RetroPlatform& platform, std::string name);
    ~RetroWindow() override;
    std::string name() const override { return name_; }
    void setCaption(const std::string& caption) override { caption_ = caption; }
    std::string caption() const override { return caption_; }
    void setOuterSize(int width, int height) override;
    void setInnerSize(int width, int height) override;
    void setBackground(platform::Color color) override { background_ = color; }
    void setBorderStyle(platform::BorderStyle) override {}
    void show() override;
    // Unlike close(), this leaves timers and players running, and the window can be shown again.
    void hide() override { shown_ = false; }
    // Nothing to do: the drawing reads the records each frame anyway.
    void repaint() override {}
    void close() override;
    bool isClosed() const override { return closed_; }
    void onClose(std::function<void()> handler) override { onClose_ = std::move(handler); }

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

    // For the drawing: the client area in twips, the labels in the order they were added
    // (later ones lie above), the media players with their places.
    int width() const { return width_; }
    int height() const { return height_; }
    platform::Color background() const { return background_; }
    bool isShown() const { return shown_ && !closed_; }
    bool playsVideo() const { return !players_.empty(); }
    void setFrozen(bool frozen) {
        for (auto& timer : timers_) timer->setFrozen(frozen);
    }
    std::int64_t shownSerial() const { return shownSerial_; }
    const std::vector<std::unique_ptr<RetroLabel>>& labels() const { return labels_; }
    struct PlacedPlayer {
        platform::Rect place;
        std::unique_ptr<FfmpegPlayer> player;
    };
    const std::vector<PlacedPlayer>& players() const { return players_; }
    // The caption lines that show now ("" for none).
    std::string captionText() const;

private:
    RetroPlatform& platform_;
    std::string name_, caption_;
    int width_ = 0, height_ = 0;
    platform::Color background_ = platform::kDefaultColor;
    bool shown_ = false, closed_ = false;
    std::int64_t shownSerial_ = 0;
    std::function<void()> onClose_;
    std::vector<std::unique_ptr<RetroLabel>> labels_;
    // The core shows no main menu: its controls are kept as plain records, never drawn.
    std::vector<std::unique_ptr<platform::ButtonRecord>> buttons_;
    platform::OptionGroup optionGroup_;  // before the options, which leave it as they end
    std::vector<std::unique_ptr<platform::OptionRecord>> options_;
    std::vector<std::unique_ptr<platform::FileListRecord>> fileLists_;
    std::vector<PlacedPlayer> players_;
    std::vector<std::unique_ptr<RetroTimer>> timers_;
    platform::CaptionShow captions_;
};

}  // namespace tarvo::retro
