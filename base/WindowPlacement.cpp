#include "base/WindowPlacement.h"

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
    QElapsedTimer clock;
    clock.start();
    while (!hasFrame(window) && clock.elapsed() < 400)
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

bool showProgramWindow(QWidget* window) {
    if (window->isVisible())
        return false;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

void setOuterSize(QWidget* window, QSize outer) {
    const QSize client = outer - frameExtra(window);
    window->setFixedSize(client);
}
