#include "platform/qt/qt_stage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_window.h"
#include "platform/qt/x11_native.h"
#include "platform/stage_text.h"

namespace tarvo::qt {
namespace {

constexpr int kVolumeShownMs = 1500;
// The held picture is checked this often, and lifted at the latest after kCurtainChecks checks
// (a screen whose player never shows a picture); a drawn screen gets a few checks to paint, as
// mpv reports its first picture a little before it is on the screen.
constexpr int kCurtainCheckMs = 20;
constexpr int kCurtainChecks = 150;
constexpr int kDrawnChecks = 3;
// How long the pointer rests over the fullscreen stage before it hides, and how often it is
// looked at (a native window of the picture may take its motion events).
constexpr int kPointerIdleMs = 2000;
constexpr int kPointerCheckMs = 200;
// How often, and how many times, a remembered place looks for the frame round it.
constexpr int kFrameCheckMs = 50, kFrameChecks = 100;

QLabel* makeOverlay(QWidget* stage) {
    auto* label = new QLabel(stage);
    label->setAttribute(Qt::WA_NativeWindow);
    label->setAttribute(Qt::WA_DontCreateNativeAncestors);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, QColor(255, 255, 0));
    label->setPalette(palette);
    label->hide();
    return label;
}

}  // namespace

Stage::Stage(StageKeys keys) :
    QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
    keys_(std::move(keys)), pausedLabel_(makeOverlay(this)), pausedHint_(makeOverlay(this)),
    volumeLabel_(makeOverlay(this)), curtain_(makeOverlay(this)), captionLabel_(makeOverlay(this)) {
    setObjectName(QStringLiteral("stage"));
    setMinimumSize(160, 120);
    pausedLabel_->setText(QString::fromLatin1(platform::kPausedTitle));
    pausedHint_->setObjectName(QStringLiteral("pausedHint"));
    // Another program took the focus (a box of this one keeps it here): the player is away.
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible() && keys_.away) keys_.away();
    });
    volumeHide_.setSingleShot(true);
    QObject::connect(&volumeHide_, &QTimer::timeout, volumeLabel_, &QWidget::hide);
    curtain_->setObjectName(QStringLiteral("heldPicture"));
    curtain_->setScaledContents(true);
    curtainCheck_.setInterval(kCurtainCheckMs);
    QObject::connect(&curtainCheck_, &QTimer::timeout, curtain_, [this] { liftPictureWhenDrawn(); });
    captionLabel_->setObjectName(QStringLiteral("captions"));
    captionLabel_->setWordWrap(true);
    captionLabel_->setTextFormat(Qt::PlainText);
    QPalette captionColours = captionLabel_->palette();
    captionColours.setColor(QPalette::Window, QColor::fromRgb(platform::kCaptionBox));
    captionColours.setColor(QPalette::WindowText, QColor::fromRgb(platform::kCaptionText));
    captionLabel_->setPalette(captionColours);
    captionCheck_.setInterval(kCaptionCheckMs);
    QObject::connect(&captionCheck_, &QTimer::timeout, captionLabel_, [this] { updateCaption(); });
    pointerCheck_.setInterval(kPointerCheckMs);
    QObject::connect(&pointerCheck_, &QTimer::timeout, this, [this] { watchPointer(); });
    pointerStill_.start();
    pointerCheck_.start();
    frameCheck_.setInterval(kFrameCheckMs);
    QObject::connect(&frameCheck_, &QTimer::timeout, this, [this] {
        keepFrameOnScreen();
        if (!frameToCheck_ || --frameChecksLeft_ <= 0) frameCheck_.stop();
    });
    qApp->installEventFilter(this);
}

Stage::~Stage() { qApp->removeEventFilter(this); }

void Stage::present(QtWindow& page) {
    if (page_ && page_ != &page) page_->widget().hide();
    page_ = &page;
    const bool firstPage = !sized_;
    if (firstPage) placeFirst();
    setCaption(page.caption());
    layoutPage();
    page.widget().show();
    refreshCaptions();
    if (curtain_->isVisible()) curtain_->raise();
    pausedLabel_->raise();
    pausedHint_->raise();
    volumeLabel_->raise();
    if (!isVisible()) {
        if (firstPage && first_.maximised) showMaximized();
        else show();
        // Creating the native window gives it Qt's title again.
        if (page.caption().empty()) clearX11WindowTitle(internalWinId());
    }
    if (firstPage && frameToCheck_) {
        frameChecksLeft_ = kFrameChecks;
        frameCheck_.start();
    }
    if (firstPage && first_.fullScreen) {
        setFullScreen(true);
        maximisedBefore_ = first_.maximised;
    }
    raise();
    activateWindow();
}

void Stage::placeFirst() {
    // The frame gives the first size, or the remembered place does; from then on the user's stays.
    sized_ = true;
    const QScreen* screen = first_.normal ? QGuiApplication::screenAt(first_.normal->center()) : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (first_.normal && !area.isEmpty()) {
        frameToCheck_ = true;
        // Kept on the screen as it is now: no larger than it, and inside it.
        const QSize size = first_.normal->size().boundedTo(area.size()).expandedTo(minimumSize());
        const int x = std::clamp(first_.normal->x(), area.left(), std::max(area.left(), area.right() + 1 - size.width()));
        const int y = std::clamp(first_.normal->y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
        setGeometry(QRect(QPoint(x, y), size));
        return;
    }
    resize(firstSize(area.size()).expandedTo(minimumSize()));
    if (!area.isEmpty()) move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
}

QSize Stage::firstSize(QSize screen) {
    // The largest whole multiple of the frame that fits two thirds of the screen, at least one.
    const QSize frame = frameSize();
    const int times = std::max(1, std::min(screen.width() * 2 / 3 / frame.width(), screen.height() * 2 / 3 / frame.height()));
    return frame * times;
}

std::optional<StagePlacement> Stage::placement() const {
    if (!sized_) return std::nullopt;
    QRect normal = geometry();
    if (ownFullScreen_) normal = normalGeometry_;
    else if ((isFullScreen() || isMaximized()) && normalGeometry().isValid()) normal = normalGeometry();
    const bool fullScreen = isFullScreenShown();
    return StagePlacement{normal, fullScreen, fullScreen ? maximisedBefore_ : isMaximized()};
}

void Stage::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    keepFrameOnScreen();
}

void Stage::keepFrameOnScreen() {
    // The frame is known once the window manager has put one round the window.
    if (!frameToCheck_ || !isVisible() || isMaximized() || isFullScreenShown()) return;
    const QRect frame = frameGeometry();
    if (frame.size() == size()) return;
    frameToCheck_ = false;
    const QScreen* shown = QGuiApplication::screenAt(geometry().center());
    if (!shown) shown = screen();
    if (!shown) return;
    const QRect area = shown->availableGeometry();
    // Into the free area, the title bar first where the frame is larger than it.
    const auto into = [](int start, int length, int from, int extent) {
        return std::max(from, std::min(start, from + extent - length));
    };
    const QPoint to(into(frame.x(), frame.width(), area.x(), area.width()),
                    into(frame.y(), frame.height(), area.y(), area.height()));
    if (to != frame.topLeft()) move(to);  // a top-level window's position is its frame's
}

void Stage::holdPicture() {
    if (curtain_->isVisible() || !isVisible() || !screen()) return;
    curtain_->setPixmap(screen()->grabWindow(winId()));
    curtain_->setGeometry(rect());
    curtain_->show();
    curtain_->raise();
    curtainChecks_ = drawnChecks_ = 0;
    curtainCheck_.start();
}

void Stage::liftPictureWhenDrawn() {
    const bool drawn = page_ && page_->widget().isVisible() && page_->hasDrawn();
    drawnChecks_ = drawn ? drawnChecks_ + 1 : 0;
    // A primed picture was on the screen before its player said so: one check lets the page paint.
    const int checks = drawn && page_->hasDrawnPrimed() ? 1 : kDrawnChecks;
    if (drawnChecks_ < checks && ++curtainChecks_ < kCurtainChecks) return;
    liftPicture();
}

void Stage::liftPicture() {
    curtainCheck_.stop();
    curtain_->hide();
    curtain_->clear();
}

void Stage::hideEvent(QHideEvent* event) {
    // Back at the menu: the next game starts without the last one's picture.
    liftPicture();
    QWidget::hideEvent(event);
}

void Stage::withdraw(QtWindow& page) {
    if (page_ != &page) return;
    page_ = nullptr;
    pausedLabel_->hide();
    pausedHint_->hide();
    refreshCaptions();
}

void Stage::setCaption(const std::string& caption) {
    setWindowTitle(shownText(caption));
    // Qt would show the program's name for an empty title.
    if (caption.empty() && internalWinId()) clearX11WindowTitle(internalWinId());
}

void Stage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}

void Stage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    curtain_->setGeometry(rect());  // the held picture stretches for the moment it is shown
    layoutPage();
}

QSize Stage::frameSize() {
    return {platform::kStageFrameWidth / platform::kTwipsPerPixel, platform::kStageFrameHeight / platform::kTwipsPerPixel};
}

void Stage::layoutPage() {
    if (page_) {
        // One scale for every page: that of the frame (window.h), whatever the page's own size.
        scale_ = platform::stageScale(width(), height());
        page_->applyScale(scale_);
        const QSize shown = page_->widget().size();
        QPoint at((width() - shown.width()) / 2, (height() - shown.height()) / 2);
        // A picture lies in the middle of the stage, wherever its page has it.
        if (const std::optional<QRect> picture = page_->pictureRect())
            at = QPoint((width() - picture->width()) / 2 - picture->x(), (height() - picture->height()) / 2 - picture->y());
        page_->widget().move(at);
    }
    placeOverlays();
}

std::optional<QRect> Stage::pictureRect() const {
    if (!page_) return std::nullopt;
    const std::optional<QRect> picture = page_->pictureRect();
    if (!picture) return std::nullopt;
    return picture->translated(page_->widget().pos());
}

void Stage::placeOverlays() {
    const QRect page = page_ ? page_->widget().geometry() : rect();
    const QFont font = desktopFont({platform::kPausedFace, platform::kPausedPoints * scale_, true});
    const QFont small = desktopFont({platform::kPausedFace, platform::kPausedHintPoints * scale_, true});
    pausedHint_->setFont(small);
    for (QLabel* label : {pausedLabel_, pausedHint_, volumeLabel_}) {
        if (label != pausedHint_) label->setFont(font);
        label->adjustSize();
        label->resize(label->width() + static_cast<int>(24 * scale_), label->height() + static_cast<int>(8 * scale_));
    }
    // PAUSED in the middle of the picture with the hint below it, the volume in its upper part.
    pausedLabel_->move(page.center() - pausedLabel_->rect().center());
    pausedHint_->move(page.x() + (page.width() - pausedHint_->width()) / 2, pausedLabel_->geometry().bottom() + 1);
    volumeLabel_->move(page.x() + (page.width() - volumeLabel_->width()) / 2,
                       page.y() + page.height() / 5);
    placeCaption();
}

void Stage::refreshCaptions() {
    if (page_ && page_->hasCaptions()) {
        if (!captionCheck_.isActive()) captionCheck_.start();
    } else {
        captionCheck_.stop();
    }
    updateCaption();
}

void Stage::updateCaption() {
    const QString text = page_ ? shownText(page_->captionText()) : QString();
    if (text == captionLabel_->text() && captionLabel_->isVisible() == !text.isEmpty()) return;
    captionLabel_->setText(text);
    captionLabel_->setVisible(!text.isEmpty());
    placeCaption();
}

void Stage::placeCaption() {
    const std::optional<QRect> picture = pictureRect();
    if (!picture || captionLabel_->text().isEmpty()) return;
    const platform::PixelBox area{picture->x(), picture->y(), picture->width(), picture->height()};
    const QFont font = desktopFont({"", platform::kCaptionPoints * scale_, platform::kCaptionBold});
    captionLabel_->setFont(font);
    const int pad = platform::captionPadding(scale_);
    captionLabel_->setMargin(pad);
    const QRect text = QFontMetrics(font).boundingRect(QRect(0, 0, platform::captionTextWidth(area, scale_), 1 << 20),
                                                       Qt::AlignHCenter | Qt::TextWordWrap, captionLabel_->text());
    const platform::PixelBox box = platform::captionBox(area, text.width(), text.height(), scale_);
    captionLabel_->setGeometry(box.left, box.top, box.width, box.height);
    captionLabel_->raise();
    // The held picture of the screen before stays over the new one's captions until it goes.
    for (QLabel* above : {curtain_, pausedLabel_, pausedHint_, volumeLabel_})
        if (above->isVisible()) above->raise();
}

void Stage::toggleFullScreen() { setFullScreen(!isFullScreenShown()); }

void Stage::setFullScreen(bool fullScreen) {
    if (fullScreen == isFullScreenShown()) return;
    if (!windowManagerRunning()) {
        // Nobody acts on the fullscreen request: cover the screen by hand.
        if (ownFullScreen_) {
            ownFullScreen_ = false;
            setGeometry(normalGeometry_);
        } else if (const QScreen* shown = screen()) {
            ownFullScreen_ = true;
            normalGeometry_ = geometry();
            setGeometry(shown->geometry());
        }
        return;
    }
    if (fullScreen) {
        maximisedBefore_ = isMaximized();
        frameToCheck_ = false;
        showFullScreen();
    } else if (maximisedBefore_) {
        showMaximized();
    } else {
        showNormal();
    }
}

void Stage::watchPointer() {
    const QPoint at = QCursor::pos();
    if (at != pointerAt_) {
        pointerAt_ = at;
        pointerStill_.restart();
    }
    const bool hide = isVisible() && isFullScreenShown() && pointerStill_.elapsed() >= kPointerIdleMs;
    if (hide == pointerHidden_) return;
    pointerHidden_ = hide;
    if (hide) setCursor(Qt::BlankCursor);
    else unsetCursor();
}

void Stage::showPaused(bool paused) {
    const bool pad = keys_.padChosen && keys_.padChosen();
    const bool toMenu = !keys_.noMenu || !keys_.noMenu();
    pausedHint_->setText(QString::fromStdString(platform::pausedHint(pad, toMenu)));
    placeOverlays();
    for (QLabel* label : {pausedLabel_, pausedHint_}) {
        label->setVisible(paused && page_);
        label->raise();
    }
}

void Stage::showVolume(int percent) {
    volumeLabel_->setText(QStringLiteral("Volume %1").arg(percent));
    placeOverlays();
    volumeLabel_->show();
    volumeLabel_->raise();
    volumeHide_.start(kVolumeShownMs);
}

void Stage::closeEvent(QCloseEvent* event) {
    // The close box closes the screen shown; the stage itself goes with the program.
    event->ignore();
    if (onCloseBox) onCloseBox();
}

void Stage::mouseDoubleClickEvent(QMouseEvent*) { toggleFullScreen(); }

void Stage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && keys_.away) keys_.away();
}

bool Stage::belongsHere(QObject* watched) const {
    if (watched->isWindowType()) return watched == windowHandle();
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this;
}

bool Stage::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonDblClick && watched != this && belongsHere(watched) &&
        watched->isWidgetType()) {
        // A double click on the picture (the video's own window passes it on) or a label.
        toggleFullScreen();
        return true;
    }
    if (type != QEvent::KeyPress || !belongsHere(watched)) return QWidget::eventFilter(watched, event);
    // Handled keys are taken out at their first delivery, so each press counts once.
    return handleKey(*static_cast<QKeyEvent*>(event)) || QWidget::eventFilter(watched, event);
}

bool Stage::handleKey(const QKeyEvent& key) {
    const bool repeat = key.isAutoRepeat();
    const bool keypad = key.modifiers().testFlag(Qt::KeypadModifier);
    switch (key.key()) {
        case Qt::Key_F11:
            if (!repeat) toggleFullScreen();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!key.modifiers().testFlag(Qt::AltModifier)) return false;
            if (!repeat) toggleFullScreen();
            return true;
        case Qt::Key_P:
        case Qt::Key_Pause:
            if (!repeat && keys_.togglePause) keys_.togglePause();
            return true;
        case Qt::Key_9:
        case Qt::Key_0:
            if (keypad || !keys_.changeVolume) return false;
            keys_.changeVolume(key.key() == Qt::Key_0 ? 10 : -10);
            return true;
        case Qt::Key_C:
            // Only where a video plays: elsewhere nothing has captions, and the key stays the screen's.
            if (!page_ || !page_->hasMediaPlayer() || !keys_.toggleCaptions ||
                (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return false;
            if (!repeat) keys_.toggleCaptions();
            return true;
        case Qt::Key_Escape:
            if (!keys_.isPaused || !keys_.isPaused()) return false;
            if (!repeat && keys_.leave) keys_.leave();
            return true;
        default:
            return false;
    }
}

}  // namespace tarvo::qt
