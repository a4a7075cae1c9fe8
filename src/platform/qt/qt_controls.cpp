#include "platform/qt/qt_controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_platform.h"

namespace tarvo::qt {
namespace {

QString toQt(const std::string& text) { return QString::fromStdString(text); }

// Labels show CR LF line breaks as one break.
QString displayText(const std::string& text) {
    QString shown = shownText(text);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QColor toQColor(platform::Color color, QPalette::ColorRole role) {
    if (color.isDefault) return QApplication::palette().color(role);
    return QColor(color.r, color.g, color.b);
}

// A tip shows its text as it stands, line breaks kept: Qt would read a text with tags as rich
// text, so it is given as rich text with everything escaped.
QString plainToolTip(const std::string& text) {
    return QStringLiteral("<p style='white-space:pre'>") + shownLines(text).toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace

QString shownText(const std::string& text) { return QString::fromStdString(platform::shownText(text)); }

QString shownLines(const std::string& text) {
    QStringList lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::size_t stop = end > from && text[end - 1] == '\r' ? end - 1 : end;
        // shownText reads no more than this of a line: a line of megabytes is not copied whole.
        const std::size_t read = std::min(stop - from, std::size_t{4} * (kMaxShownCharacters + 1));
        lines << shownText(text.substr(from, read));
        from = end + 1;
    }
    return lines.join(QLatin1Char('\n'));
}

// Labels paint their own background, in the toolkit's colours until told otherwise, so that
// they look the same on any window background.
namespace {

// Calls back when the watched widgets move or change size.
class PlaceWatch : public QObject {
public:
    explicit PlaceWatch(std::function<void()> moved) : moved_(std::move(moved)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) moved_();
        return false;
    }

private:
    std::function<void()> moved_;
};

}  // namespace

QtLabel::QtLabel(QLabel* label) :
    label_(label), placeWatch_(std::make_unique<PlaceWatch>([this] {
        if (textHeld_) showText();
    })) {
    label_->installEventFilter(placeWatch_.get());
    if (QWidget* window = label_->parentWidget()) window->installEventFilter(placeWatch_.get());
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setAutoFillBackground(true);
    setColors(platform::kDefaultColor, platform::kDefaultColor);
    setAlignment(platform::Alignment::Left);
}

void QtLabel::setText(const std::string& text) {
    // The playback tick sets the same texts again a thousand times a second. (Both start empty.)
    if (text == text_) return;
    text_ = text;
    showText();
}

void QtLabel::showText() {
    textHeld_ = outsideWindow();
    if (!textHeld_) label_->setText(displayText(text_));
}

bool QtLabel::outsideWindow() const {
    const QWidget* window = label_->parentWidget();
    // Until the window is given a size, any place may turn out to lie inside it.
    return window && window->testAttribute(Qt::WA_Resized) && !window->rect().isEmpty() &&
           !label_->geometry().intersects(window->rect());
}

void QtLabel::setVisible(bool visible) {
    visible_ = visible;
    label_->setVisible(visible);
}

void QtLabel::setFont(const platform::Font& font) {
    font_ = font;
    applyFont();
}

void QtLabel::setScale(double scale) {
    if (scale == scale_ || scale <= 0) return;
    scale_ = scale;
    applyFont();
}

void QtLabel::applyFont() {
    QFont qfont = desktopFont(font_);
    const double points = qfont.pointSizeF();
    if (points > 0) qfont.setPointSizeF(points * scale_);
    label_->setFont(qfont);
}

void QtLabel::setFontSize(double points) {
    platform::Font font = font_;
    font.points = points;
    setFont(font);
}

void QtLabel::setColors(platform::Color foreground, platform::Color background) {
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, toQColor(foreground, QPalette::WindowText));
    palette.setColor(QPalette::Window, toQColor(background, QPalette::Window));
    label_->setPalette(palette);
}

void QtLabel::setAlignment(platform::Alignment alignment) {
    label_->setAlignment(Qt::AlignTop |
                         (alignment == platform::Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft));
}

void QtLabel::setBorder(bool singleBorder) {
    label_->setFrameStyle(singleBorder ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    label_->setLineWidth(1);
}

QtButton::QtButton(QtPlatform& platform, QPushButton* button) : button_(button) {
    QObject::connect(button_, &QPushButton::clicked, button_,
                     [this, &platform] { platform.runHandler(handler_); });
}

void QtButton::setCaption(const std::string& caption) {
    caption_ = caption;
    button_->setText(shownText(caption));  // "&" marks the access key, as in Qt
}

void QtButton::setFocus() { button_->setFocus(Qt::OtherFocusReason); }

void QtButton::click() {
    if (handler_) handler_();
}

QtOptionButton::QtOptionButton(QRadioButton* button, QButtonGroup& group) :
    button_(button), group_(group) {
    group_.addButton(button_);
}

void QtOptionButton::setCaption(const std::string& caption) {
    caption_ = caption;
    button_->setText(shownText(caption));
}

void QtOptionButton::setSelected(bool selected) {
    if (selected) {
        button_->setChecked(true);  // the exclusive group clears the others
        return;
    }
    // An exclusive group will not clear its checked button by itself.
    group_.setExclusive(false);
    button_->setChecked(false);
    group_.setExclusive(true);
}

bool QtOptionButton::isSelected() const { return button_->isChecked(); }

QtFileList::QtFileList(QtPlatform& platform, QListWidget* list) : list_(list) {
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Activation is a double click, or Enter on the current name (a single click where the
    // desktop is set to open things so).
    QObject::connect(list_, &QListWidget::itemActivated, list_, [this, &platform](QListWidgetItem* item) {
        if (!item || names_.empty()) return;  // the line of an empty list is no game
        list_->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
        platform.runHandler(activate_);
    });
}

namespace {

// A listed name whose tip is made when Qt asks for it.
class NameItem : public QListWidgetItem {
public:
    NameItem(const QString& name, std::size_t row, const std::function<std::string(std::size_t)>& tipOf) :
        QListWidgetItem(name), row_(row), tipOf_(tipOf) {}
    QVariant data(int role) const override {
        if (role != Qt::ToolTipRole || !tipOf_) return QListWidgetItem::data(role);
        const std::string tip = tipOf_(row_);
        return tip.empty() ? QVariant() : QVariant(plainToolTip(tip));
    }

private:
    std::size_t row_;
    const std::function<std::string(std::size_t)>& tipOf_;
};

}  // namespace

void QtFileList::setFolder(const std::string& folder, const std::string& pattern) {
    setNames(platform::listMatchingFiles(folder, pattern));
}

void QtFileList::setNames(const std::vector<std::string>& names) {
    names_ = names;
    tipOf_ = nullptr;
    list_->clear();
    for (std::size_t row = 0; row < names_.size(); ++row) list_->addItem(new NameItem(toQt(names_[row]), row, tipOf_));
    showEmptyText();
}

void QtFileList::setEmptyText(const std::string& text) {
    emptyText_ = text;
    if (names_.empty()) {
        list_->clear();
        showEmptyText();
    }
}

void QtFileList::showEmptyText() {
    if (!names_.empty() || emptyText_.empty()) return;
    // Greyed, wrapped, and neither selectable nor activated: the list still holds no game.
    auto* line = new QListWidgetItem(toQt(emptyText_), list_);
    line->setFlags(Qt::NoItemFlags);
    line->setToolTip(plainToolTip(emptyText_));
    list_->setWordWrap(true);
}

std::string QtFileList::selectedName() const {
    const QList<QListWidgetItem*> items = list_->selectedItems();
    if (items.isEmpty()) return {};
    const int row = list_->row(items.front());
    return row >= 0 && row < static_cast<int>(names_.size()) ? names_[row] : std::string();
}

void QtFileList::select(const std::string& name) {
    list_->clearSelection();
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i] == name) {
            list_->setCurrentRow(static_cast<int>(i), QItemSelectionModel::ClearAndSelect);
            return;
        }
    }
}

QtTimer::QtTimer(QtPlatform& platform, int intervalMs, bool enabled) :
    platform_(platform), interval_(intervalMs), enabled_(enabled) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        if (resumed_) {  // the rest of the period that a pause cut is over: full periods again
            resumed_ = false;
            timer_.setInterval(interval_);
        }
        run();
    });
    platform_.addTimer(*this);
    update();
}

QtTimer::~QtTimer() { platform_.removeTimer(*this); }

void QtTimer::runAfterEvents() {
    if (followsEvents_ && !shutDown_ && !frozen_ && enabled_) run();
}

void QtTimer::run() {
    // A screen that waits inside a tick holds every timer; none runs inside its own tick.
    if (running_ || platform_.ticksHeld()) return;
    running_ = true;
    platform_.runHandler(handler_);
    running_ = false;
}

void QtTimer::setInterval(int milliseconds) {
    interval_ = milliseconds;
    leftMs_ = -1;
    update();
}

void QtTimer::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) leftMs_ = -1;
    update();
}

void QtTimer::shutDown() {
    shutDown_ = true;
    update();
}

void QtTimer::setFrozen(bool frozen) {
    if (frozen == frozen_) return;
    if (frozen && timer_.isActive()) leftMs_ = std::max(0, timer_.remainingTime());
    frozen_ = frozen;
    update();
}

void QtTimer::update() {
    followsEvents_ = interval_ > 0 && interval_ < kFollowEventsBelowMs;
    if (followsEvents_ || shutDown_ || frozen_ || !enabled_ || interval_ <= 0) {
        timer_.stop();
    } else if (leftMs_ >= 0) {
        timer_.start(std::exchange(leftMs_, -1));  // the rest of the period the pause cut
        resumed_ = true;
    } else if (!timer_.isActive() || (timer_.interval() != interval_ && !resumed_)) {
        resumed_ = false;
        timer_.start(interval_);
    }
}

}  // namespace tarvo::qt
