/*
 * Turns the application's key events into sets of virtual key codes, from which GetKeyState()
 * answers whether a key is down and toggled. A first press enters held_, flips toggled_ and marks
 * pressedSince_. A release that comes before a read puts the key in pressedBriefly_, so it still
 * reads as held until forgetShortPresses(). Focus and window events correct held_ alone; the
 * toggles stay.
 */
#include "platform/qt/qt_key_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>

#include "platform/qt/x11_native.h"

namespace tarvo::qt {
namespace {
// X11 key codes of the main-row 1 and 2, so that Shift+1 (Qt::Key_Exclam) still counts as key 1.
constexpr quint32 kX11Key1 = 10;
constexpr quint32 kX11Key2 = 11;

}  // namespace

QtKeyState::QtKeyState(QCoreApplication& app) : app_(app) { app_.installEventFilter(this); }

QtKeyState::~QtKeyState() { app_.removeEventFilter(this); }

std::int16_t QtKeyState::GetKeyState(int virtualKey) {
    const bool held = held_.count(virtualKey) > 0;
    if (held) pressedSince_.erase(virtualKey);  // seen held: its release counts at once
    return platform::keyStateWord(held || pressedBriefly_.count(virtualKey) > 0, toggled_.count(virtualKey) > 0);
}

int QtKeyState::virtualKeyOf(const QKeyEvent& event) {
    using namespace platform;
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        // Keypad arrows (Num Lock off) are arrows too, as on the systems the games come from.
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_B: return VK_B;
        case Qt::Key_M: return VK_M;
        case Qt::Key_V: return VK_V;
        case Qt::Key_1: return keypad ? 0 : VK_1;
        case Qt::Key_2: return keypad ? 0 : VK_2;
        default: break;
    }
    // The scan codes are X11 key codes only under xcb; on another platform 10 and 11 could be
    // other keys.
    if (!keypad && QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (event.nativeScanCode() == kX11Key1) return VK_1;
        if (event.nativeScanCode() == kX11Key2) return VK_2;
    }
    return 0;
}

bool QtKeyState::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->isAutoRepeat()) break;
            const int vk = virtualKeyOf(*key);
            if (vk == 0) break;
            if (event->type() == QEvent::KeyPress) {
                if (held_.insert(vk).second) {
                    // erase() returns 0 for a key not yet toggled, so the first press turns it on
                    // and the second off.
                    if (!toggled_.erase(vk)) toggled_.insert(vk);
                    pressedSince_.insert(vk);
                }
            } else if (held_.erase(vk) && pressedSince_.count(vk)) {
                // Space pressed and released with no read between lands here; had GetKeyState()
                // seen it held, pressedSince_ would lack it and the release would count at once.
                pressedBriefly_.insert(vk);
            }
            break;
        }
        case QEvent::Show:
        case QEvent::WindowActivate:
            // Child widgets get Show events too; only a top-level window starts the check.
            if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                forgetKeysReleasedElsewhere();
            break;
        case QEvent::ApplicationDeactivate:
            releaseAll();
            break;
        case QEvent::ApplicationStateChange:
            if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() !=
                Qt::ApplicationActive)
                releaseAll();
            break;
        default:
            break;
    }
    // The base filter returns false, so watching a key never keeps it from its receiver.
    return QObject::eventFilter(watched, event);
}

void QtKeyState::forgetKeysReleasedElsewhere() {
    if (held_.empty()) return;
    // No answer from X11 counts as still down, so a key is dropped only on a definite "up".
    for (auto it = held_.begin(); it != held_.end();)
        it = keyIsDownOnX11(*it).value_or(true) ? std::next(it) : held_.erase(it);
}

}  // namespace tarvo::qt
