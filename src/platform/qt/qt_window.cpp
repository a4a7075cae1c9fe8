/*
 * Builds a screen's window from Qt widgets, either as a page that a stage scales or as a top-level
 * window of its own. The visible controls are children of one form widget, and place() records
 * where each lies in twips for applyScale() to work from. The size setters store twips and end in
 * applyGeometry(), which presents the page on the stage or sizes and centres the window. For a
 * top-level window that result is provisional: events on the form lead back to applyGeometry()
 * when the frame's margins change. close() is final, as show() does nothing after it.
 */
#include "platform/qt/qt_window.h"

#include "platform/qt/x11_native.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <cmath>

#include "platform/qt/mpv_player.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/qt_stage.h"
#include "platform/stage_text.h"

namespace tarvo::qt {
namespace {

using platform::twipsToPixels;

// Rounded as the stages round (platform/stage_text.h), from the picture's corner.
QRect scaledPixels(platform::Rect place, double scale, QPoint origin = {}) {
    const platform::PixelBox box = platform::scaledPlace(place, scale, origin.x(), origin.y());
    return {box.left, box.top, box.width, box.height};
}

}  // namespace

QRect toPixels(platform::Rect place) {
    return {twipsToPixels(place.left), twipsToPixels(place.top), twipsToPixels(place.width),
            twipsToPixels(place.height)};
}

FormWidget::FormWidget(QWidget* parent) :
    QWidget(parent), background(palette().color(QPalette::Window)) {}

void FormWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background);
}

void FormWidget::closeEvent(QCloseEvent* event) {
    // The window's own close hides it; Qt must not do more.
    event->ignore();
    if (onCloseBox) onCloseBox();
}

void FormWidget::keyPressEvent(QKeyEvent* event) {
    // Enter presses the focused button, as on the desktops the games were made for.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The key comes up to the form when the focused child leaves it unhandled. A radio button
        // is no QPushButton, so eventFilter() deals with Enter on those.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

// Sees a key before the control does, and returning true keeps it from the control. That is what
// stops a radio button's own arrow handling, which would check the option it moves to.
bool FormWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return QWidget::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* control = static_cast<QWidget*>(watched);
    QList<QAbstractButton*> column;
    // Built anew for each key press, so a button hidden or disabled since the last one drops out:
    // with A, B (disabled) and C, Down on A goes to C.
    for (QAbstractButton* button : findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (button->isVisible() && button->isEnabled()) column.append(button);
    // One list takes part: with several, findChild() picks one, and the others are neither reached
    // by Left nor left by Right.
    auto* list = findChild<QListWidget*>(QString(), Qt::FindDirectChildrenOnly);
    // For the list the cast gives null, which is not in the column, so at is -1 and the branch for
    // the list is tried.
    const qsizetype at = column.indexOf(qobject_cast<QAbstractButton*>(control));
    if (at >= 0) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QRadioButton*>(control)) {
            static_cast<QRadioButton*>(control)->click();
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const qsizetype to = key == Qt::Key_Down ? at + 1 : at - 1;
            // At either end the focus stays, but the key is still consumed. With three buttons,
            // Down on the last gives to = 3, which is out of range.
            if (to >= 0 && to < column.size()) column[to]->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (key == Qt::Key_Left && list) {
            list->setFocus(Qt::TabFocusReason);
            return true;
        }
    } else if (control == list && key == Qt::Key_Right && !column.isEmpty()) {
        column.front()->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool FormWidget::event(QEvent* event) {
    // Qt handles the event first, so that the callback reads the geometry as it is afterwards.
    const bool handled = QWidget::event(event);
    // The frame's size is known only after the window manager has framed the shown window.
    const QEvent::Type type = event->type();
    if ((type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) && isVisible() &&
        onFrameKnown)
        onFrameKnown();
    return handled;
}

// With a stage the form is its child widget, yet widget_ owns it. The stage must outlive the
// window, because Qt deletes a widget's children along with it.
QtWindow::QtWindow(QtPlatform& platform, std::string name, Stage* stage) :
    platform_(platform), stage_(stage), name_(std::move(name)),
    widget_(std::make_unique<FormWidget>(stage)) {
    widget_->setObjectName(QString::fromStdString(name_));
    widget_->onCloseBox = [this] { platform_.runHandler([this] { close(); }); };
    if (stage_) {
        widget_->hide();  // until the screen shows it
        return;
    }
    // Follows a frame that differs from the one the size and place were computed with.
    widget_->onFrameKnown = [this, lastMargins = QSize()]() mutable {
        // A maximised (or minimised) window keeps the size the user gave it.
        if (widget_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
            return;
        // lastMargins starts as an invalid size, so the first margins read differ from it even
        // when the window has no frame at all.
        const QSize margins = frameMargins();
        if (margins == lastMargins) return;
        // Stored before applyGeometry(), whose resize and move raise events that lead back here;
        // the equal margins then end the round.
        lastMargins = margins;
        applyGeometry();
    };
    // Sets the flags only: the size is still 0, so applyGeometry() returns at once.
    setBorderStyle(platform::BorderStyle::FixedSingle);
}

QtWindow::~QtWindow() {
    if (stage_) platform_.pageGone(*this);
    // The players first: mpv must let go of its window before Qt destroys it.
    players_.clear();
}

QWidget& QtWindow::topLevel() { return stage_ ? static_cast<QWidget&>(*stage_) : *widget_; }

void QtWindow::setCaption(const std::string& caption) {
    caption_ = caption;
    if (stage_) {
        // A page that is not on the stage just stores its caption, so it cannot overwrite the
        // title of the one that is.
        if (stage_->page() == this) stage_->setCaption(caption);
        return;
    }
    widget_->setWindowTitle(shownText(caption));
    // internalWinId() is 0 until a native window exists and, unlike winId(), does not create one.
    // show() clears the title of a window created later.
    if (caption.empty() && widget_->internalWinId()) clearX11WindowTitle(widget_->internalWinId());
}

void QtWindow::setOuterSize(int width, int height) {
    width_ = width;
    height_ = height;
    // Only noted here: applyGeometry() takes the frame off, and does so again when the frame
    // changes.
    innerSize_ = false;
    applyGeometry();
}

void QtWindow::setInnerSize(int width, int height) {
    width_ = width;
    height_ = height;
    innerSize_ = true;
    applyGeometry();
}

void QtWindow::setBackground(platform::Color color) {
    // The default colour is looked up now and stored, so a later palette change does not reach the
    // background until this is called again.
    widget_->background = color.isDefault ? QGuiApplication::palette().color(QPalette::Window)
                                          : QColor(color.r, color.g, color.b);
    widget_->update();
}

void QtWindow::setBorderStyle(platform::BorderStyle style) {
    border_ = style;
    if (stage_) return;
    Qt::WindowFlags flags = Qt::Window;
    if (style == platform::BorderStyle::FixedSingle)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint;
    else
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint;
    // Changing the flags makes a new native window: only when they do change.
    if (widget_->windowFlags() != flags) {
        const bool visible = widget_->isVisible();
        widget_->setWindowFlags(flags);  // hides a shown window
        // Called on the widget, as this class's show() would also report the screen to the
        // platform again.
        if (visible) widget_->show();
    }
    // The new style decides whether the size is pinned or free, even when the flags stayed the
    // same.
    applyGeometry();
}

QSize QtWindow::frameMargins() const {
    if (!widget_->isVisible()) return {};
    // Both sides together: side borders of 2, a top of 28 and a bottom of 2 give 4 by 30.
    return widget_->frameGeometry().size() - widget_->size();
}

void QtWindow::setCaptions(platform::MediaPlayer* player, const std::string& video,
                           std::shared_ptr<const CaptionTrack> track) {
    captions_.set(player, video, std::move(track));
    if (stage_ && stage_->page() == this) stage_->refreshCaptions();
}

std::string QtWindow::captionText() const { return captions_.textNow(platform_.captionsShown()); }

QSize QtWindow::layoutSize() const { return {twipsToPixels(width_), twipsToPixels(height_)}; }

void QtWindow::applyScale(double factor) {
    widget_->resize(twipsToPixels(width_, factor), twipsToPixels(height_, factor));
    QPoint origin;
    // Still in twips, like the places it is passed along with; without a player it stays at 0, 0.
    if (const Placed* picture = picturePlaced()) origin = QPoint(picture->place.left, picture->place.top);
    // Starts from the stored twips each time, so repeated scaling does not pile up rounding
    // errors.
    for (const Placed& placed : placed_) {
        placed.control->setGeometry(scaledPixels(placed.place, factor, origin));
        if (placed.label) placed.label->setScale(factor);
    }
}

// The player added first counts as the picture, however many there are. It is found by its
// widget's pointer; null means no picture.
const QtWindow::Placed* QtWindow::picturePlaced() const {
    if (players_.empty()) return nullptr;
    for (const Placed& placed : placed_)
        if (placed.control == &players_.front()->videoWidget()) return &placed;
    return nullptr;
}

std::optional<QRect> QtWindow::pictureRect() const {
    const Placed* picture = picturePlaced();
    if (!picture) return std::nullopt;
    // The geometry last set: by applyScale(), or the unscaled one from place() if the page has not
    // been scaled yet.
    return picture->control->geometry();
}

void QtWindow::setFrozen(bool frozen) {
    for (auto& timer : timers_) timer->setFrozen(frozen);
    for (auto& player : players_) player->setFrozen(frozen);
}

// Unlike in hasDrawn(), a failed player does not count, and a page without players gives false.
bool QtWindow::hasDrawnPrimed() const {
    for (const auto& player : players_)
        if (player->hasShownPrimedPicture()) return true;
    return false;
}

bool QtWindow::hasDrawn() const {
    if (players_.empty()) return true;
    // A failed player counts as drawn, since waiting for its picture would not end.
    for (const auto& player : players_)
        if (player->hasShownPicture() || player->hasFailed()) return true;
    return false;
}

void QtWindow::setVolume(int percent) {
    for (auto& player : players_) player->setVolume(percent);
}

void QtWindow::place(QWidget* control, platform::Rect place, QtLabel* label) {
    control->setGeometry(toPixels(place));
    // Entries are not removed, so a control must live as long as the window. It is recorded before
    // the relayout below, so that applyScale() covers it too.
    placed_.push_back({control, place, label});
    if (stage_ && stage_->page() == this) stage_->relayout();
}

void QtWindow::applyGeometry() {
    // Until both sizes are set there is nothing to compute, so the border style may be set before
    // the size.
    if (width_ <= 0 || height_ <= 0) return;
    if (stage_) {
        if (stage_->page() == this) stage_->present(*this);
        return;
    }
    const QSize margins = frameMargins();
    QSize inner(twipsToPixels(width_), twipsToPixels(height_));
    // An outer size of 400 by 300 with margins of 4 by 30 leaves 396 by 270 inside; the result is
    // kept to at least 1 by 1.
    if (!innerSize_) inner = (inner - margins).expandedTo(QSize(1, 1));
    if (border_ == platform::BorderStyle::FixedSingle) {
        widget_->setFixedSize(inner);
    } else {
        // setFixedSize() pins the minimum and the maximum, so both limits are lifted first, or a
        // window that was fixed before could not be resized.
        widget_->setMinimumSize(0, 0);
        widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget_->resize(inner);
    }
    const QScreen* screen = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize outer = inner + margins;
    // move() places the frame, hence the outer size. In an area at 0, 40 of 1920 by 1040, an outer
    // size of 400 by 300 goes to 760, 410.
    widget_->move(area.x() + (area.width() - outer.width()) / 2,
                  area.y() + (area.height() - outer.height()) / 2);
}

void QtWindow::show() {
    if (closed_) return;
    platform_.screenShown();
    if (stage_) {
        stage_->present(*this);
        return;
    }
    platform_.ownWindowShown();
    applyGeometry();
    // The real frame is known only after this; the events that follow reach onFrameKnown, which
    // sets size and place again if the margins differ.
    widget_->show();
    // Creating the native window gives it Qt's title again.
    if (caption_.empty()) clearX11WindowTitle(widget_->internalWinId());
    widget_->raise();
    widget_->activateWindow();
}

void QtWindow::hide() {
    widget_->hide();
    // Timers and players go on; only close() stops them. The platform can hear this more than once
    // for a page, as the destructor reports it too.
    if (stage_) platform_.pageGone(*this);
}

void QtWindow::repaint() { widget_->repaint(); }

void QtWindow::close() {
    if (closed_) return;
    // Set first, so that a close() called from within the steps below returns at once and onClose_
    // runs no more than once.
    closed_ = true;
    // The last picture stays until the next screen has drawn.
    if (stage_ && stage_->page() == this && hasMediaPlayer()) stage_->holdPicture();
    hide();
    for (auto& timer : timers_) timer->shutDown();
    for (auto& player : players_) player->stop();
    // Last, so that the handler runs after the timers are shut down and the players stopped.
    if (onClose_) onClose_();
}

platform::Label* QtWindow::addLabel(const std::string& name, platform::Rect place) {
    auto* label = new QLabel(widget_.get());
    label->setObjectName(QString::fromStdString(name));
    // Qt keeps a child hidden when it is added to a parent already shown, so it is shown
    // explicitly.
    label->show();
    // The window owns the wrapper. The vector holds pointers, so the one returned stays valid when
    // more labels are added.
    QtLabel* added = labels_.emplace_back(std::make_unique<QtLabel>(label)).get();
    // Written with this-> because the parameter place hides the method.
    this->place(label, place, added);
    return added;
}

platform::Button* QtWindow::addButton(const std::string& name, platform::Rect place,
                                      const std::string& caption) {
    auto* button = new QPushButton(widget_.get());
    button->setObjectName(QString::fromStdString(name));
    this->place(button, place);
    button->show();
    widget_->keepsKeyboardOrder(button);
    auto& added = buttons_.emplace_back(std::make_unique<QtButton>(platform_, button));
    added->setCaption(caption);
    return added.get();
}

platform::OptionButton* QtWindow::addOptionButton(const std::string& name, platform::Rect place,
                                                  const std::string& caption) {
    auto* button = new QRadioButton(widget_.get());
    button->setObjectName(QString::fromStdString(name));
    this->place(button, place);
    button->show();
    widget_->keepsKeyboardOrder(button);
    auto& added = optionButtons_.emplace_back(std::make_unique<QtOptionButton>(button, options_));
    added->setCaption(caption);
    return added.get();
}

platform::FileList* QtWindow::addFileList(const std::string& name, platform::Rect place) {
    auto* list = new QListWidget(widget_.get());
    list->setObjectName(QString::fromStdString(name));
    // The list with the focus says so, as the buttons do: the style alone draws no sign of it.
    list->setStyleSheet(QStringLiteral("QListWidget:focus { border: 2px solid palette(highlight); }"));
    this->place(list, place);
    list->show();
    widget_->keepsKeyboardOrder(list);
    return fileLists_.emplace_back(std::make_unique<QtFileList>(platform_, list)).get();
}

platform::MediaPlayer* QtWindow::addMediaPlayer(const std::string& name, platform::Rect place) {
    auto player = std::make_unique<MpvPlayer>(widget_.get(), toPixels(place), platform_.mediaOptions);
    player->videoWidget().setObjectName(QString::fromStdString(name));
    // setVolume() reaches only the players that exist when it is called, so a new one takes the
    // current volume here.
    player->setVolume(platform_.volume());
    if (stage_) {
        // close() holds the picture itself; this covers a player that stops while its page stays
        // on the stage.
        player->onBeforeStop = [this] {
            if (stage_->page() == this) stage_->holdPicture();
        };
    }
    // setFrozen() reached only what existed when the pause began, so a player added to the shown
    // page during it is frozen here.
    if (stage_ && platform_.pause().isPaused() && stage_->page() == this) player->setFrozen(true);
    this->place(&player->videoWidget(), place);
    return players_.emplace_back(std::move(player)).get();
}

platform::Timer* QtWindow::addTimer(const std::string&, int intervalMs, bool enabled) {
    // close() shuts down the timers it finds; one added afterwards starts disabled.
    auto timer = std::make_unique<QtTimer>(platform_, intervalMs, enabled && !closed_);
    if (stage_ && platform_.pause().isPaused() && stage_->page() == this) timer->setFrozen(true);
    return timers_.emplace_back(std::move(timer)).get();
}

}  // namespace tarvo::qt
