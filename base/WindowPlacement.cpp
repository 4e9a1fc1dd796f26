#include "base/WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

bool hasFrame(const QWidget* w) {
    return w->frameGeometry().size() != w->geometry().size();
}

}  // namespace

void waitForFrame(QWidget* window) {
    // Only a real display has a window manager that adds frames.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // A manager places a window when it maps it; a move made before that
    // may be overruled, so wait until the window is on screen too.
    const auto placed = [window] {
        return hasFrame(window) && window->windowHandle() && window->windowHandle()->isExposed();
    };
    QElapsedTimer clock;
    clock.start();
    while (!placed() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QSize frameExtra(const QWidget* window) {
    return window->frameGeometry().size() - window->geometry().size();
}

QPoint centredTopLeft(const QRect& area, QSize outer) {
    const int x = area.left() + (area.width() - outer.width()) / 2;
    const int y = area.top() + (area.height() - outer.height()) / 2;
    return {std::max(0, x), std::max(0, y)};
}

QRect desktopRect() {
    QRect all;
    for (QScreen* s : QGuiApplication::screens())
        all = all.united(s->geometry());
    return all;
}

QPoint sameOffsetOnMonitor(const QRect& outer, const QRect& from, const QRect& to) {
    const QPoint offset = outer.topLeft() - from.topLeft();
    return {std::min(to.left() + offset.x(), to.right() + 1 - outer.width()),
            std::min(to.top() + offset.y(), to.bottom() + 1 - outer.height())};
}

namespace {

// The monitor that holds the window's outer top-left corner.
QScreen* monitorOf(const QWidget* window) {
    QScreen* s = QGuiApplication::screenAt(window->frameGeometry().topLeft());
    return s ? s : window->screen();
}

// On a desktop of several monitors, a window about to be shown comes to the
// monitor of the active window.
void bringToActiveMonitor(QWidget* window, QSize frame) {
    const QWidget* active = QApplication::activeWindow();
    if (!active || active == window || QGuiApplication::screens().size() < 2)
        return;
    QScreen* to = monitorOf(active);
    QScreen* from = monitorOf(window);
    if (!to || !from || to == from)
        return;
    const QRect outer(window->frameGeometry().topLeft(), window->size() + frame);
    window->move(sameOffsetOnMonitor(outer, from->geometry(), to->geometry()));
}

}  // namespace

bool showProgramWindow(QWidget* window) {
    if (window->isVisible() && !window->isMinimized())
        return false;
    if (!window->isVisible()) {
        // Before its first showing the frame is unknown; the active window's
        // is the best guess, corrected once the window has its own.
        const QWidget* active = QApplication::activeWindow();
        const bool framed = frameExtra(window) != QSize(0, 0);
        bringToActiveMonitor(window, framed || !active ? frameExtra(window) : frameExtra(active));
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    if (QGuiApplication::screens().size() > 1) {
        waitForFrame(window);
        const QRect outer = window->frameGeometry();
        if (QScreen* on = monitorOf(window); on && !on->geometry().contains(outer))
            window->move(sameOffsetOnMonitor(outer, on->geometry(), on->geometry()));
    }
    return true;
}

void setOuterSize(QWidget* window, QSize outer) {
    const QSize client = outer - frameExtra(window);
    window->setFixedSize(client);
}
