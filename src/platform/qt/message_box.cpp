#include "platform/qt/message_box.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <xcb/xcb.h>

#include "platform/qt/x11_native.h"

namespace tarvo::qt {
namespace {

// Keys typed into the box (to it or to its button) that belong to the stage.
class BoxKeys : public QObject {
public:
    BoxKeys(QMessageBox& box, const BoxExits& exits) : box_(box), exits_(exits) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            static_cast<QWidget*>(watched)->window() != &box_)
            return false;
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (key.isAutoRepeat()) return false;
        if ((key.key() == Qt::Key_P || key.key() == Qt::Key_Pause) && exits_.togglePause) {
            exits_.togglePause();
            return true;
        }
        if (key.key() == Qt::Key_Escape && exits_.isPaused && exits_.isPaused() && exits_.leave) {
            box_.done(QMessageBox::Ok);
            exits_.leave();
            return true;
        }
        return false;
    }

private:
    QMessageBox& box_;
    const BoxExits& exits_;
};

// A modal box keeps Qt from passing on a close of the window behind it, so the window manager's
// request to close the stage is taken from the X events as they come in.
class StageCloseBox : public QAbstractNativeEventFilter {
public:
    StageCloseBox(QMessageBox& box, const BoxExits& exits) : box_(box), exits_(exits) {
        protocols_ = x11Atom("WM_PROTOCOLS");
        deleteWindow_ = x11Atom("WM_DELETE_WINDOW");
        if (protocols_ != 0 && exits.stage) stage_ = exits.stage->winId();
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (stage_ == 0 || type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->window != stage_ || client->type != protocols_ || client->format != 32 ||
            client->data.data32[0] != deleteWindow_)
            return false;
        box_.done(QMessageBox::Ok);
        if (exits_.closeScreen) exits_.closeScreen();
        return true;
    }

private:
    QMessageBox& box_;
    const BoxExits& exits_;
    WId stage_ = 0;
    std::uint32_t protocols_ = 0, deleteWindow_ = 0;
};

}  // namespace

void execMessageBox(QMessageBox& box, const BoxExits& exits) {
    BoxKeys keys(box, exits);
    qApp->installEventFilter(&keys);
    StageCloseBox closeBox(box, exits);
    qApp->installNativeEventFilter(&closeBox);
    box.exec();
    qApp->removeNativeEventFilter(&closeBox);
    qApp->removeEventFilter(&keys);
}

}  // namespace tarvo::qt
