#include "base/InFrontOfTheProgram.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if TALDRIN_X11
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

void keepInFrontOfTheProgram(QWidget* window) {
#if TALDRIN_X11
    // Other platforms may answer for X11 too, without a connection.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection())
        return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data->root;
    window->winId();
    // A foreign window standing for the root; the toolkit writes it into
    // WM_TRANSIENT_FOR each time the window is shown.
    static QWindow* const rootWindow = QWindow::fromWinId(root);
    window->windowHandle()->setTransientParent(rootWindow);
#else
    (void)window;
#endif
}
