// The stage: the one top-level window in which the screens of a game appear, one at a time.
#pragma once

#include <QElapsedTimer>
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
    std::function<void()> away;               // the program lost the focus, or was minimised
    std::function<bool()> padChosen;          // the pause's hint names the pad's Start too
    std::function<void()> toggleCaptions;     // C, on a page that plays video
    std::function<bool()> noMenu;             // Esc leaves the program: there is no menu to go to
};

// Where the stage appears when it is first shown.
struct StagePlacement {
    std::optional<QRect> normal;  // place and size when not fullscreen; none: the first size, centred
    bool fullScreen = false;
    bool maximised = false;       // maximised, or maximised when fullscreen began
};

// Shows one screen's page at a time, scaled by one factor (the smaller of the width and height
// ratios) and centred, with black around it. The window keeps its place, size and fullscreen
// state while pages come and go inside it, and stays mapped between two pages (black shows
// until the next page has drawn). F11, Alt+Enter and a double click toggle fullscreen; leaving
// fullscreen goes back to a maximised window if it was one. Over the fullscreen stage the
// pointer hides after two seconds at rest and shows again when it moves.
class Stage : public QWidget {
public:
    explicit Stage(StageKeys keys);
    ~Stage() override;

    // Makes the page the one shown and shows the stage; the first time, at its first size
    // (firstSize) centred on the screen, or where it was kept.
    void present(QtWindow& page);
    // The page is hidden or gone; the stage stays as it is.
    void withdraw(QtWindow& page);
    QtWindow* page() const { return page_; }
    // The shown page has changed its controls: it is laid out again.
    void relayout() { layoutPage(); }
    // Where the shown page's picture lies on the stage; none without one.
    std::optional<QRect> pictureRect() const;
    double scale() const { return scale_; }
    void setCaption(const std::string& caption);

    // Keeps what the stage shows now (the last picture of a screen that is closing) over the
    // stage until the next screen has drawn, so that nothing blinks between two screens.
    void holdPicture();

    void toggleFullScreen();
    void setFullScreen(bool fullScreen);
    bool isFullScreenShown() const { return ownFullScreen_ || isFullScreen(); }
    bool pointerHidden() const { return pointerHidden_; }

    // The frame that every page is scaled to fit, in pixels at scale 1 (platform/window.h).
    static QSize frameSize();
    // The stage's first size on a screen (or its free area) of that size, before any is kept.
    static QSize firstSize(QSize screen);

    // Taken when the first page is presented: a place and size kept on a screen, the whole frame
    // with its title bar on it once the window manager has framed it; maximised, fullscreen.
    void setFirstPlacement(const StagePlacement& placement) { first_ = placement; }
    // Where the stage is now (the place and size it goes back to from fullscreen); none while
    // it has never been shown.
    std::optional<StagePlacement> placement() const;
    void showPaused(bool paused);
    void showVolume(int percent);
    // The page's captions, or whether they show, have changed: they are shown as they are now,
    // and followed while the page has any.
    void refreshCaptions();

    std::function<void()> onCloseBox;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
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
    QLabel* pausedHint_;  // how to resume
    QLabel* volumeLabel_;
    QTimer volumeHide_;
    QLabel* curtain_;
    // The captions over the lower part of the picture, read from the page's player this often.
    static constexpr int kCaptionCheckMs = 40;
    QLabel* captionLabel_;
    QTimer captionCheck_;
    void updateCaption();
    void placeCaption();
    QTimer curtainCheck_;
    int curtainChecks_ = 0;
    int drawnChecks_ = 0;
    void placeFirst();
    StagePlacement first_;
    // Fullscreen made by hand where no window manager does it.
    bool ownFullScreen_ = false;
    QRect normalGeometry_;
    bool maximisedBefore_ = false;  // maximised when fullscreen began: back to maximised
    bool frameToCheck_ = false;     // a remembered place: its frame is not yet known to be shown
    QTimer frameCheck_;             // the window manager tells the frame when it likes
    int frameChecksLeft_ = 0;
    void keepFrameOnScreen();
    // The pointer hides over the fullscreen stage once it has rested a while.
    void watchPointer();
    QTimer pointerCheck_;
    QElapsedTimer pointerStill_;
    QPoint pointerAt_;
    bool pointerHidden_ = false;
};

}  // namespace tarvo::qt
