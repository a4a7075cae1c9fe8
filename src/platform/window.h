// The thin window layer: top-level windows and the controls the screens place on them.
// Places and sizes are in twips (15 twips to a pixel at 96 dpi). Every control belongs to its
// window and lives as long as it; the window owns them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/captions.h"

namespace tarvo::platform {

class MediaPlayer;

inline constexpr int kTwipsPerPixel = 15;

// The frame in which the stage shows every screen of a game, in twips: each screen's layout fits
// it with its picture in the middle (the game screen's labels reach furthest, 3562 twips to the
// right of the middle of its picture), so that the picture keeps one place and size on every
// screen for a given stage size. A screen without a picture lies in its middle.
inline constexpr int kStageFrameWidth = 7125;
inline constexpr int kStageFrameHeight = 5295;

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Color {
    std::uint8_t r = 0, g = 0, b = 0;
    bool isDefault = false;  // the toolkit's own colour
    bool operator==(const Color&) const = default;
};
inline constexpr Color kBlack{0, 0, 0, false};
inline constexpr Color kYellow{255, 255, 0, false};
inline constexpr Color kDefaultColor{0, 0, 0, true};

struct Font {
    std::string face;      // "" for the toolkit's default face
    double points = 0;     // 0 for the default size
    bool bold = false;
    bool operator==(const Font&) const = default;
};

enum class Alignment { Left, Center };

enum class BorderStyle {
    FixedSingle,  // fixed size, close box only
    Sizable,      // resizable with minimise, maximise and close boxes
};

class Label {
public:
    virtual ~Label() = default;
    virtual void setText(const std::string& text) = 0;
    virtual std::string text() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    virtual void setFont(const Font& font) = 0;
    virtual Font font() const = 0;
    virtual void setFontSize(double points) = 0;
    virtual void setColors(Color foreground, Color background) = 0;
    virtual void setAlignment(Alignment alignment) = 0;
    virtual void setBorder(bool singleBorder) = 0;
};

// A push button; its caption marks its access key with "&" ("&Play!" is Alt+P).
class Button {
public:
    virtual ~Button() = default;
    virtual void setCaption(const std::string& caption) = 0;
    virtual std::string caption() const = 0;
    virtual void onClick(std::function<void()> handler) = 0;
    virtual void setFocus() = 0;
    virtual void click() = 0;  // as if the user pressed it
};

// An option button. All option buttons of one window form one group: exactly one is selected.
class OptionButton {
public:
    virtual ~OptionButton() = default;
    virtual void setCaption(const std::string& caption) = 0;
    virtual std::string caption() const = 0;
    virtual void setSelected(bool selected) = 0;  // selecting one clears the others
    virtual bool isSelected() const = 0;
};

// Lists, by name only and sorted by name, the files of one folder whose names match a pattern
// without regard to letter case. At most one name is selected.
class FileList {
public:
    virtual ~FileList() = default;
    virtual void setFolder(const std::string& folder, const std::string& pattern) = 0;
    // Lists these names, in this order, in place of a folder's.
    virtual void setNames(const std::vector<std::string>& names) = 0;
    // A line shown in the list while it holds no name (how to add one); it is never selected.
    virtual void setEmptyText(const std::string& text) = 0;
    virtual std::vector<std::string> names() const = 0;
    virtual std::string selectedName() const = 0;  // "" when none is selected
    virtual void select(const std::string& name) = 0;  // "" clears the selection
    // The user chose a name with a double click or Enter: it is selected, then the handler runs.
    virtual void onActivate(std::function<void()> handler) = 0;
    // The tips over the listed names: tipOf(row) for the name at that row of names(), asked for
    // only when a tip is about to show (a library of thousands lists at once), until the names
    // are set again.
    virtual void setToolTips(std::function<std::string(std::size_t row)> tipOf) = 0;
};

// A timer fires its handler only inside the processing of window events, never while its own
// handler is still running.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setInterval(int milliseconds) = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual void onTimer(std::function<void()> handler) = 0;
};

class Window {
public:
    virtual ~Window() = default;
    virtual std::string name() const = 0;

    virtual void setCaption(const std::string& caption) = 0;
    virtual std::string caption() const = 0;
    // Outer size (frame included) or inner client area, in twips; the window is centred.
    virtual void setOuterSize(int width, int height) = 0;
    virtual void setInnerSize(int width, int height) = 0;
    virtual void setBackground(Color color) = 0;
    virtual void setBorderStyle(BorderStyle style) = 0;

    virtual void show() = 0;  // not modal
    virtual void hide() = 0;
    virtual void repaint() = 0;
    // Closes the window: hides it, stops its timers and media players and calls the close
    // handler. Also what the window's close box does. Closing twice does nothing more.
    virtual void close() = 0;
    virtual bool isClosed() const = 0;
    virtual void onClose(std::function<void()> handler) = 0;

    // Controls, named as the screens name them ("lblScore", "mediaMain", ...). Tab visits the
    // controls that take the focus in the order they are added.
    virtual Label* addLabel(const std::string& name, Rect place) = 0;
    virtual Button* addButton(const std::string& name, Rect place, const std::string& caption) = 0;
    virtual OptionButton* addOptionButton(const std::string& name, Rect place,
                                          const std::string& caption) = 0;
    virtual FileList* addFileList(const std::string& name, Rect place) = 0;
    virtual MediaPlayer* addMediaPlayer(const std::string& name, Rect place) = 0;
    virtual Timer* addTimer(const std::string& name, int intervalMs, bool enabled) = 0;

    // The captions of the video that a media player of this window plays (nullptr: none): the
    // stage shows the lines of the player's position over the lower part of its picture, while
    // the player's URL is the video's and the player's captions are on (Platform::captionsShown).
    virtual void setCaptions(MediaPlayer* player, const std::string& video,
                             std::shared_ptr<const CaptionTrack> track) = 0;
};

// What a window keeps of its captions, for the backends: the text that shows now.
class CaptionShow {
public:
    void set(MediaPlayer* player, std::string video, std::shared_ptr<const CaptionTrack> track) {
        player_ = player;
        video_ = std::move(video);
        index_ = CaptionIndex(std::move(track));
    }
    bool hasTrack() const { return !index_.empty(); }
    // The lines at the player's position; "" when off, without a track or another URL plays.
    std::string textNow(bool on) const;

private:
    MediaPlayer* player_ = nullptr;
    std::string video_;
    CaptionIndex index_;
};

// Shared by both backends: the names of a folder's files matching a pattern ("*.trv"),
// compared without regard to letter case, sorted by name.
std::vector<std::string> listMatchingFiles(const std::string& folder, const std::string& pattern);

}  // namespace tarvo::platform
