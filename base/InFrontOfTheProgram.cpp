#include "base/InFrontOfTheProgram.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if TALDRIN_X11
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

// A foreign window standing for the root, or nullptr off X11; the toolkit
// writes it into WM_TRANSIENT_FOR each time a window is shown.
QWindow* rootWindow() {
#if TALDRIN_X11
    static QWindow* const root = []() -> QWindow* {
        // Other platforms may answer for X11 too, without a connection.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !x11->connection())
            return nullptr;
        return QWindow::fromWinId(xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data->root);
    }();
    return root;
#else
    return nullptr;
#endif
}

}  // namespace

void keepInFrontOfTheProgram(QWidget* window) {
    if (QWindow* root = rootWindow()) {
        window->winId();
        window->windowHandle()->setTransientParent(root);
    }
}

bool keptInFrontOfTheProgram(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle && rootWindow() && handle->transientParent() == rootWindow();
}
