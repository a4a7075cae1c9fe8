// The controls of a Qt window: thin wrappers over Qt widgets that their window owns.
#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/stage_text.h"
#include "platform/window.h"

class QButtonGroup;
class QLabel;
class QObject;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tarvo::qt {

class QtPlatform;

// A text as a caption, a label or a line of a message box shows it: cut as the stages cut
// (platform/stage_text.h).
using platform::kMaxShownCharacters;
QString shownText(const std::string& text);
// Each line (ended by LF or CR LF) cut as shownText cuts, joined with LF: the lines of a
// message box or a tip.
QString shownLines(const std::string& text);

class QtLabel : public platform::Label {
public:
    explicit QtLabel(QLabel* label);
    void setText(const std::string& text) override;
    std::string text() const override { return text_; }
    void setVisible(bool visible) override;
    bool isVisible() const override { return visible_; }
    void setFont(const platform::Font& font) override;
    platform::Font font() const override { return font_; }
    void setFontSize(double points) override;
    void setColors(platform::Color foreground, platform::Color background) override;
    void setAlignment(platform::Alignment alignment) override;
    void setBorder(bool singleBorder) override;
    // The stage draws the layout at this scale: the font grows with it.
    void setScale(double scale);

private:
    void applyFont();
    // A label wholly outside its window (the game screen's read-outs right of its area) is never
    // seen: its text reaches the toolkit once the label lies inside the window (the label or
    // the window moved or resized), not at each change, where every change had the toolkit lay
    // out and repaint the window (the playback position's read-out, once a frame).
    void showText();
    bool outsideWindow() const;

    QLabel* label_;
    std::unique_ptr<QObject> placeWatch_;  // follows the label's and its window's geometry
    bool textHeld_ = false;                // the toolkit's label shows an older text
    std::string text_;
    platform::Font font_;
    double scale_ = 1;
    bool visible_ = true;
};

class QtButton : public platform::Button {
public:
    QtButton(QtPlatform& platform, QPushButton* button);
    void setCaption(const std::string& caption) override;
    std::string caption() const override { return caption_; }
    void onClick(std::function<void()> handler) override { handler_ = std::move(handler); }
    void setFocus() override;
    void click() override;

private:
    QPushButton* button_;
    std::string caption_;
    std::function<void()> handler_;
};

class QtOptionButton : public platform::OptionButton {
public:
    QtOptionButton(QRadioButton* button, QButtonGroup& group);
    void setCaption(const std::string& caption) override;
    std::string caption() const override { return caption_; }
    void setSelected(bool selected) override;
    bool isSelected() const override;

private:
    QRadioButton* button_;
    QButtonGroup& group_;
    std::string caption_;
};

class QtFileList : public platform::FileList {
public:
    QtFileList(QtPlatform& platform, QListWidget* list);
    void setFolder(const std::string& folder, const std::string& pattern) override;
    void setNames(const std::vector<std::string>& names) override;
    void setEmptyText(const std::string& text) override;
    std::vector<std::string> names() const override { return names_; }
    std::string selectedName() const override;
    void select(const std::string& name) override;
    void onActivate(std::function<void()> handler) override { activate_ = std::move(handler); }
    void setToolTips(std::function<std::string(std::size_t)> tipOf) override { tipOf_ = std::move(tipOf); }

private:
    void showEmptyText();

    QListWidget* list_;
    std::vector<std::string> names_;
    std::string emptyText_;
    std::function<void()> activate_;
    std::function<std::string(std::size_t)> tipOf_;
};

// Runs only while enabled with a period above 0; its handler is never re-entered.
//
// A timer faster than a video frame (the screens' 1 ms playback ticks) follows events instead
// of a clock: the platform runs it once after each processing of window events. What such a
// tick reads (the players' positions and states, keys, the joystick) changes only with an
// event (mpv's news, a key, the joystick's poll, the platform's wake-up), so it sees every
// change as soon as a 1 ms timer would, without waking the program a thousand times a second.
inline constexpr int kFollowEventsBelowMs = 10;

class QtTimer : public platform::Timer {
public:
    QtTimer(QtPlatform& platform, int intervalMs, bool enabled);
    ~QtTimer() override;
    void setInterval(int milliseconds) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return enabled_; }
    void onTimer(std::function<void()> handler) override { handler_ = std::move(handler); }
    // The window has closed: the timer never runs again.
    void shutDown();
    // While frozen (a pause) the timer does not run; afterwards it goes on with the rest of the
    // period it had left.
    void setFrozen(bool frozen);
    // Whether the platform runs it after each processing of events.
    bool followsEvents() const { return followsEvents_; }
    // Runs the handler once if the timer follows events and is on.
    void runAfterEvents();

private:
    void update();
    void run();

    QtPlatform& platform_;
    QTimer timer_;
    bool followsEvents_ = false;
    bool running_ = false;
    int interval_;
    bool enabled_;
    bool shutDown_ = false;
    bool frozen_ = false;
    int leftMs_ = -1;        // the rest of the period when the pause began; -1: none
    bool resumed_ = false;   // running that rest
    std::function<void()> handler_;
};

}  // namespace tarvo::qt
