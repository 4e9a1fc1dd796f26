#include "base/X11Focus.h"

#include <QWidget>

#if TALDRIN_X11
#include "base/X11Connection.h"
#endif

void handX11KeyboardTo(QWidget* window) {
#if TALDRIN_X11
    xcb_connection_t* c = x11Connection();
    if (!c || !window || !window->isVisible() || window->isMinimized() || !window->internalWinId())
        return;
    // Through XWayland the compositor sends the keys to the surface it has
    // made active, whatever the X focus says: a focus set here only parts
    // the two (seen under KWin: more keys lost, not fewer).
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return;
    // The program has the keyboard (the window going had it), so moving it
    // between its own windows is its to do; the manager learns of it from
    // the focus events and makes the window active.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window->internalWinId()), XCB_CURRENT_TIME);
    xcb_flush(c);
#else
    (void)window;
#endif
}
