// A screen's window in Qt, and the controls on it: a page on the stage, or a top-level window
// of its own (the main menu).
#pragma once

#include <QButtonGroup>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window.h"

namespace tarvo::qt {

class QtPlatform;
class QtLabel;
class QtButton;
class QtOptionButton;
class QtFileList;
class QtTimer;
class MpvPlayer;

// Twips to device-independent pixels; Qt scales those for high-dpi screens.
QRect toPixels(platform::Rect place);

// The top-level widget: paints its own background (so that controls keep the toolkit's
// colours), turns the close box into the window's close, and keeps an outer size and the
// centring right once the window manager has told the frame's size.
class FormWidget : public QWidget {
public:
    explicit FormWidget(QWidget* parent = nullptr);
    std::function<void()> onCloseBox;
    std::function<void()> onFrameKnown;
    QColor background;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    // The arrows and Enter on the buttons and the list (see keepsKeyboardOrder).
    bool eventFilter(QObject* watched, QEvent* event) override;

public:
    // The keyboard walks the controls as a player reads them: Up and Down along the buttons and
    // options in the order they were added (the focus alone never changes an option), Left from
    // them to the list and Right back; Enter chooses a focused option as it presses a button.
    void keepsKeyboardOrder(QWidget* control) { control->installEventFilter(this); }
};

class Stage;

// On a stage (stage not null) the window is a page: its layout keeps its own size in twips and
// the stage scales it; its caption is the stage's while it is shown, and the border style is
// the stage's (always sizable). Without a stage it is a top-level window of its own.
class QtWindow : public platform::Window {
public:
    QtWindow(QtPlatform& platform, std::string name, Stage* stage = nullptr);
    ~QtWindow() override;
    QtWindow(const QtWindow&) = delete;
    QtWindow& operator=(const QtWindow&) = delete;

    std::string name() const override { return name_; }
    void setCaption(const std::string& caption) override;
    std::string caption() const override { return caption_; }
    void setOuterSize(int width, int height) override;
    void setInnerSize(int width, int height) override;
    void setBackground(platform::Color color) override;
    void setBorderStyle(platform::BorderStyle style) override;

    void show() override;
    void hide() override;
    void repaint() override;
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
                     std::shared_ptr<const CaptionTrack> track) override;
    // For the stage: whether the page has captions, and the lines that show now ("" for none).
    bool hasCaptions() const { return captions_.hasTrack(); }
    std::string captionText() const;

    QWidget& widget() { return *widget_; }
    // The window the desktop sees: the stage for a page.
    QWidget& topLevel();

    // For the stage: the layout's own size in pixels, and the layout drawn at a scale.
    QSize layoutSize() const;
    void applyScale(double factor);
    // Where the first player's picture lies on the page as last scaled; none without a player.
    // Its size in pixels depends on the scale alone, not on its place in the layout.
    std::optional<QRect> pictureRect() const;
    bool hasMediaPlayer() const { return !players_.empty(); }
    // Whether the page shows its picture: at once without a player, else once a player has.
    bool hasDrawn() const;
    // Whether a player of the page shows a picture that is certainly on the screen (primed).
    bool hasDrawnPrimed() const;
    // The pause: freezes the timers and the players, or lets them go on as the screen left them.
    void setFrozen(bool frozen);
    void setVolume(int percent);

private:
    void applyGeometry();
    QSize frameMargins() const;
    // Keeps a control's place, so that the stage can scale it.
    void place(QWidget* control, platform::Rect place, QtLabel* label = nullptr);

    QtPlatform& platform_;
    Stage* stage_;
    std::string name_, caption_;
    // Declared before the controls: the controls (players above all) go first.
    std::unique_ptr<FormWidget> widget_;
    QButtonGroup options_;
    int width_ = 0, height_ = 0;  // twips
    bool innerSize_ = true;
    platform::BorderStyle border_ = platform::BorderStyle::FixedSingle;
    bool closed_ = false;
    std::function<void()> onClose_;
    struct Placed {
        QWidget* control;
        platform::Rect place;
        QtLabel* label;  // scales its font too
    };
    std::vector<Placed> placed_;
    const Placed* picturePlaced() const;
    std::vector<std::unique_ptr<QtLabel>> labels_;
    std::vector<std::unique_ptr<QtButton>> buttons_;
    std::vector<std::unique_ptr<QtOptionButton>> optionButtons_;
    std::vector<std::unique_ptr<QtFileList>> fileLists_;
    std::vector<std::unique_ptr<QtTimer>> timers_;
    std::vector<std::unique_ptr<MpvPlayer>> players_;
    platform::CaptionShow captions_;
};

}  // namespace tarvo::qt
