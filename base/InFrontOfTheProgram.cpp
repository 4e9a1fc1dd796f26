#include "base/InFrontOfTheProgram.h"

#include <QEvent>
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

// Names the root as the window's transient parent as soon as the window
// has its native window (made as it is first shown, before it is mapped).
// The native window is not asked for early through winId(): that would mark
// the window native, and a window with a parent would make every control of
// its parent native as well.
class TransientForRoot : public QObject {
public:
    TransientForRoot(QWidget* window, QWindow* root) : QObject(window), root_(root) {
        window->installEventFilter(this);
        name(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange)
            name(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void name(QWidget* window) {
        if (QWindow* handle = window->windowHandle())
            handle->setTransientParent(root_);
    }

    QWindow* root_;
};

}  // namespace

void keepInFrontOfTheProgram(QWidget* window) {
    if (QWindow* root = rootWindow())
        new TransientForRoot(window, root);
}

bool keptInFrontOfTheProgram(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle && rootWindow() && handle->transientParent() == rootWindow();
}
