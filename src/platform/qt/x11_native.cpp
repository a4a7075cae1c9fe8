#include "platform/qt/x11_native.h"

#include <QGuiApplication>
#include <QtGlobal>
#include <csignal>
#include <unistd.h>
#include <qguiapplication_platform.h>
#include <vector>

#include "platform/input.h"

// Xlib last: its macros (KeyPress, None, ...) clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace tarvo::qt {
namespace {

// Main-row 1 and 2 by key code, whatever the layout makes of them with Shift.
constexpr unsigned kX11Key1 = 10;
constexpr unsigned kX11Key2 = 11;

std::vector<KeySym> keySymsOf(int vk) {
    using namespace platform;
    switch (vk) {
        case VK_ESCAPE: return {XK_Escape};
        case VK_SPACE: return {XK_space};
        case VK_LEFT: return {XK_Left, XK_KP_Left};
        case VK_UP: return {XK_Up, XK_KP_Up};
        case VK_RIGHT: return {XK_Right, XK_KP_Right};
        case VK_DOWN: return {XK_Down, XK_KP_Down};
        case VK_B: return {XK_b};
        case VK_M: return {XK_m};
        case VK_V: return {XK_v};
        default: return {};
    }
}

Display* x11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

int displayLostStatus = 1;
QtMessageHandler earlierHandler = nullptr;

// Only what may run on any thread at any moment: a write and _exit. Nothing is left half done
// on the disk: every file the program writes is replaced whole, by a rename.
[[noreturn]] void endForLostDisplay() {
    static constexpr char kLine[] = "tarvo: the connection to the display is lost; the program ends\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
    ::_exit(displayLostStatus);
}

int onIoError(Display*) { endForLostDisplay(); }

// Qt's xcb connection says so with this warning, then calls exit().
void onQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("The X11 connection broke"))) endForLostDisplay();
    if (earlierHandler) earlierHandler(type, context, message);
}

}  // namespace

void endWhenTheDisplayIsLost(int status) {
    displayLostStatus = status;
    // A write to a display server that has gone would otherwise end the program with SIGPIPE
    // before either connection learns of it; ignored, the write fails and the handlers below
    // end the program with its status. The program writes into no pipe that needs the signal.
    std::signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(onIoError);
    earlierHandler = qInstallMessageHandler(onQtMessage);
}

std::optional<X11Keymap> readX11Keymap() {
    Display* display = x11Display();
    if (!display) return std::nullopt;
    X11Keymap keymap;
    XQueryKeymap(display, keymap.bits);
    return keymap;
}

std::optional<bool> keyIsDownIn(const X11Keymap& keymap, int virtualKey) {
    Display* display = x11Display();
    if (!display) return std::nullopt;
    std::vector<unsigned> codes;
    if (virtualKey == platform::VK_1) codes.push_back(kX11Key1);
    if (virtualKey == platform::VK_2) codes.push_back(kX11Key2);
    for (KeySym sym : keySymsOf(virtualKey)) codes.push_back(XKeysymToKeycode(display, sym));
    if (codes.empty()) return std::nullopt;
    for (unsigned code : codes)
        if (code > 0 && code < 256 && ((keymap.bits[code / 8] >> (code % 8)) & 1)) return true;
    return false;
}

std::optional<bool> keyIsDownOnX11(int virtualKey) {
    const std::optional<X11Keymap> keymap = readX11Keymap();
    if (!keymap) return std::nullopt;
    return keyIsDownIn(*keymap, virtualKey);
}

void clearX11WindowTitle(std::uintptr_t window) {
    Display* display = x11Display();
    if (!display || window == 0) return;
    const auto id = static_cast<::Window>(window);
    const unsigned char empty[1] = {0};
    XChangeProperty(display, id, XA_WM_NAME, XA_STRING, 8, PropModeReplace, empty, 0);
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace, empty, 0);
    XFlush(display);
}

void stackX11Window(std::uintptr_t window, std::uintptr_t sibling, bool above) {
    Display* display = x11Display();
    if (!display || window == 0 || sibling == 0) return;
    XWindowChanges changes{};
    changes.sibling = static_cast<::Window>(sibling);
    changes.stack_mode = above ? Above : Below;
    XConfigureWindow(display, static_cast<::Window>(window), CWSibling | CWStackMode, &changes);
    XFlush(display);
}

bool windowManagerRunning() {
    Display* display = x11Display();
    if (!display) return true;  // not X11: leave it to Qt
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                      XA_WINDOW, &type, &format, &count, &after, &data);
    const bool running = rc == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return running;
}

std::uint32_t x11Atom(const char* name) {
    Display* display = x11Display();
    return display ? static_cast<std::uint32_t>(XInternAtom(display, name, False)) : 0;
}

}  // namespace tarvo::qt
