#include "base/X11Focus.h"

#include <QGuiApplication>
#include <QWidget>

#if TALDRIN_X11
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

void handX11KeyboardTo(QWidget* window) {
#if TALDRIN_X11
    // Other platforms may answer for X11 too, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection())
        return;
    if (!window || !window->isVisible() || window->isMinimized() || !window->internalWinId())
        return;
    // Through XWayland the compositor sends the keys to the surface it has
    // made active, whatever the X focus says: a focus set here only parts
    // the two (seen under KWin: more keys lost, not fewer).
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return;
    // The program has the keyboard (the window going had it), so moving it
    // between its own windows is its to do; the manager learns of it from
    // the focus events and makes the window active.
    xcb_set_input_focus(x11->connection(), XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->internalWinId()),
                        XCB_CURRENT_TIME);
    xcb_flush(x11->connection());
#else
    (void)window;
#endif
}
