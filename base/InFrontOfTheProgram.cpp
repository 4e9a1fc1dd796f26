#include "base/InFrontOfTheProgram.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#if TALDRIN_X11
#include "base/X11Connection.h"
#endif

namespace {

// A foreign window standing for the root, or nullptr off X11; the toolkit
// writes it into WM_TRANSIENT_FOR each time a window is shown.
QWindow* rootWindow() {
#if TALDRIN_X11
    static QWindow* const root = []() -> QWindow* {
        xcb_connection_t* c = x11Connection();
        return c ? QWindow::fromWinId(xcb_setup_roots_iterator(xcb_get_setup(c)).data->root) : nullptr;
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
