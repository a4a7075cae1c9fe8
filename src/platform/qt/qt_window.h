// A screen's top-level window in Qt, and the controls on it.
#pragma once

#include <QButtonGroup>
#include <QWidget>
#include <functional>
#include <memory>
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
    FormWidget();
    std::function<void()> onCloseBox;
    std::function<void()> onFrameKnown;
    QColor background;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
};

class QtWindow : public platform::Window {
public:
    QtWindow(QtPlatform& platform, std::string name);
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

    QWidget& widget() { return *widget_; }

private:
    void applyGeometry();
    QSize frameMargins() const;

    QtPlatform& platform_;
    std::string name_, caption_;
    // Declared before the controls: the controls (players above all) go first.
    std::unique_ptr<FormWidget> widget_;
    QButtonGroup options_;
    int width_ = 0, height_ = 0;  // twips
    bool innerSize_ = true;
    platform::BorderStyle border_ = platform::BorderStyle::FixedSingle;
    bool closed_ = false;
    std::function<void()> onClose_;
    std::vector<std::unique_ptr<QtLabel>> labels_;
    std::vector<std::unique_ptr<QtButton>> buttons_;
    std::vector<std::unique_ptr<QtOptionButton>> optionButtons_;
    std::vector<std::unique_ptr<QtFileList>> fileLists_;
    std::vector<std::unique_ptr<QtTimer>> timers_;
    std::vector<std::unique_ptr<MpvPlayer>> players_;
};

}  // namespace tarvo::qt
