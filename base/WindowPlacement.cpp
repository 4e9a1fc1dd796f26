#include "base/WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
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

void placeOuterAt(QWidget* window, QPoint topLeft) {
    placeOuterAt(window, [topLeft](QSize) { return topLeft; });
}

void placeOuterAt(QWidget* window, const std::function<QPoint(QSize outer)>& where) {
    QPoint target = where(window->frameGeometry().size());
    window->move(target);
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // The toolkit takes a move as done at once; some managers place a newly
    // mapped window themselves a little later, or frame it only then. So the
    // place must hold for a moment, and is taken again (three times at most)
    // when the manager moved the window or its frame changed its size.
    QElapsedTimer clock, held;
    clock.start();
    held.start();
    int retries = 3;
    while (clock.elapsed() < 2000 && held.elapsed() < 400) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        target = where(window->frameGeometry().size());
        if (window->frameGeometry().topLeft() != target) {
            if (retries-- == 0)
                return;
            window->move(target);
            held.restart();
        }
    }
}

namespace {

constexpr char kLastFrame[] = "taldrinLastFrame";

// The monitor that holds the window's outer top-left corner.
QScreen* monitorOf(const QWidget* window) {
    QScreen* s = QGuiApplication::screenAt(window->frameGeometry().topLeft());
    return s ? s : window->screen();
}

}  // namespace

bool showProgramWindow(QWidget* window) {
    if (window->isVisible() && !window->isMinimized())
        return false;
    if (window->isVisible()) {  // minimised by the window manager
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
        return true;
    }
    // Where the window's outer top-left corner belongs: where it was, or at
    // the same offset on the active window's monitor, kept inside it.
    QPoint wanted = window->frameGeometry().topLeft();
    QRect monitor;
    const QWidget* active = QApplication::activeWindow();
    if (active && active != window && QGuiApplication::screens().size() > 1) {
        QScreen* to = monitorOf(active);
        QScreen* from = monitorOf(window);
        if (to && from && to != from) {
            wanted = to->geometry().topLeft() + (wanted - from->geometry().topLeft());
            monitor = to->geometry();
        }
    }
    // A hidden window has no frame; the one it had when last shown, or else
    // the active window's, is the best guess, corrected once it has its own.
    QSize guess = window->property(kLastFrame).toSize();
    if (guess.isEmpty() && active)
        guess = frameExtra(active);
    const auto inside = [&](QSize outer) {
        return monitor.isNull() ? wanted : sameOffsetOnMonitor(QRect(wanted, outer), monitor, monitor);
    };
    window->move(inside(window->size() + guess));
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    waitForFrame(window);
    window->setProperty(kLastFrame, frameExtra(window));
    placeOuterAt(window, inside);
    return true;
}

void setOuterSize(QWidget* window, QSize outer) {
    const QSize client = outer - frameExtra(window);
    window->setFixedSize(client);
}
