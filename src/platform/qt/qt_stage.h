// The stage: the one top-level window in which the screens of a game appear, one at a time.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace tarvo::qt {

class QtWindow;

// What the stage's own keys do; the platform fills these in.
struct StageKeys {
    std::function<void()> togglePause;        // P, Pause
    std::function<bool()> isPaused;
    std::function<void()> leave;              // Esc while paused
    std::function<void(int)> changeVolume;    // 9 and 0: -10 and +10
};

// Where the stage appears when it is first shown.
struct StagePlacement {
    std::optional<QRect> normal;  // place and size when not fullscreen; none: the first page's size, centred
    bool fullScreen = false;
};

// Shows one screen's page at a time, scaled by one factor (the smaller of the width and height
// ratios) and centred, with black around it. The window keeps its place, size and fullscreen
// state while pages come and go inside it, and stays mapped between two pages (black shows
// until the next page has drawn). F11, Alt+Enter and a double click toggle fullscreen.
class Stage : public QWidget {
public:
    explicit Stage(StageKeys keys);
    ~Stage() override;

    // Makes the page the one shown and shows the stage; the first page gives the stage its
    // size, centred on the screen.
    void present(QtWindow& page);
    // The page is hidden or gone; the stage stays as it is.
    void withdraw(QtWindow& page);
    QtWindow* page() const { return page_; }
    double scale() const { return scale_; }
    void setCaption(const std::string& caption);

    // Keeps what the stage shows now (the last picture of a screen that is closing) over the
    // stage until the next screen has drawn, so that nothing blinks between two screens.
    void holdPicture();

    void toggleFullScreen();
    void setFullScreen(bool fullScreen);
    bool isFullScreenShown() const { return ownFullScreen_ || isFullScreen(); }

    // Taken when the first page is presented: a place and size kept on the screen, fullscreen.
    void setFirstPlacement(const StagePlacement& placement) { first_ = placement; }
    // Where the stage is now (the place and size it goes back to from fullscreen); none while
    // it has never been shown.
    std::optional<StagePlacement> placement() const;
    void showPaused(bool paused);
    void showVolume(int percent);

    std::function<void()> onCloseBox;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutPage();
    void placeOverlays();
    void liftPictureWhenDrawn();
    void liftPicture();
    bool belongsHere(QObject* watched) const;
    bool handleKey(const QKeyEvent& key);

    StageKeys keys_;
    QtWindow* page_ = nullptr;
    double scale_ = 1;
    bool sized_ = false;
    // Overlays over the picture: native windows, so that they lie above the video's own.
    QLabel* pausedLabel_;
    QLabel* volumeLabel_;
    QTimer volumeHide_;
    QLabel* curtain_;
    QTimer curtainCheck_;
    int curtainChecks_ = 0;
    int drawnChecks_ = 0;
    void placeFirst(const QtWindow& page);
    StagePlacement first_;
    // Fullscreen made by hand where no window manager does it.
    bool ownFullScreen_ = false;
    QRect normalGeometry_;
};

}  // namespace tarvo::qt
