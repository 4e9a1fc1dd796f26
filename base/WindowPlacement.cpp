#include "base/WindowPlacement.h"

#include "base/TypeAhead.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>

namespace {

constexpr char kLastFrame[] = "taldrinLastFrame";

bool hasFrame(const QWidget* w) {
    return w->frameGeometry().size() != w->geometry().size();
}

// Only a real display has a window manager that frames and places windows.
bool managerFrames() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Follows a shown window's events until its frame has come and the window
// manager has stopped moving it; each time takes the wanted place again.
// One per window: a newer placement replaces an older one.
class PlaceKeeper : public QObject {
    Q_OBJECT
public:
    PlaceKeeper(QWidget* window, std::function<QPoint(QSize)> where, std::function<void()> framed)
        : QObject(window), window_(window), where_(std::move(where)), framed_(std::move(framed)) {
        setObjectName(QStringLiteral("taldrinPlaceKeeper"));
        window->installEventFilter(this);
        if (QWindow* handle = window->windowHandle())
            handle->installEventFilter(this);
        // A place that has held this long is the manager's last word; and a
        // manager that never frames the window is not waited for longer.
        settled_.setSingleShot(true);
        connect(&settled_, &QTimer::timeout, this, [this] { finish(); });
        deadline_.setSingleShot(true);
        connect(&deadline_, &QTimer::timeout, this, [this] { finish(); });
        deadline_.start(kDeadlineMs);
        check();
    }

    static void replace(QWidget* window, std::function<QPoint(QSize)> where, std::function<void()> framed) {
        if (auto* old = window->findChild<PlaceKeeper*>(QStringLiteral("taldrinPlaceKeeper"),
                                                        Qt::FindDirectChildrenOnly))
            old->retire();
        new PlaceKeeper(window, std::move(where), std::move(framed));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Expose:
        case QEvent::Show:
            // After the event has been handled, so that the window's
            // geometry says what the event brought.
            QTimer::singleShot(0, this, [this] { check(); });
            break;
        case QEvent::Hide:
            finish();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int kSettleMs = 400;
    static constexpr int kDeadlineMs = 2000;

    void check() {
        if (finished_)
            return;
        if (!hasFrame(window_)) {
            if (managerFrames())
                return;  // the frame's event brings us back
        } else {
            window_->setProperty(kLastFrame, frameExtra(window_));
        }
        if (framed_) {
            auto then = std::move(framed_);
            framed_ = nullptr;
            then();
            if (finished_)
                return;
        }
        if (!where_) {
            finish();
            return;
        }
        const QPoint target = where_(window_->frameGeometry().size());
        if (window_->frameGeometry().topLeft() != target) {
            // A manager that keeps moving the window wins after a few tries.
            if (corrections_-- == 0) {
                finish();
                return;
            }
            window_->move(target);
        }
        if (!managerFrames()) {
            finish();
            return;
        }
        settled_.start(kSettleMs);
    }

    // Stops following the window; the object goes once control is back in
    // the event loop, as one of its own handlers may be running.
    void retire() {
        finished_ = true;
        setObjectName(QString());
        window_->removeEventFilter(this);
        if (QWindow* handle = window_->windowHandle())
            handle->removeEventFilter(this);
        settled_.stop();
        deadline_.stop();
        deleteLater();
    }

    void finish() {
        if (finished_)
            return;
        // A window that never got a frame: do what waited for it anyway.
        if (framed_) {
            auto then = std::move(framed_);
            framed_ = nullptr;
            then();
        }
        retire();
    }

    QWidget* window_;
    std::function<QPoint(QSize)> where_;
    std::function<void()> framed_;
    QTimer settled_, deadline_;
    int corrections_ = 3;
    bool finished_ = false;
};

// Waits for windows that were just shown to be mapped and exposed.
class OnScreen : public QObject {
public:
    OnScreen(const QList<QPointer<QWidget>>& windows, std::function<void()> then)
        : QObject(qApp), windows_(windows), then_(std::move(then)) {
        for (const QPointer<QWidget>& w : windows_)
            if (w && w->windowHandle())
                w->windowHandle()->installEventFilter(this);
        QTimer::singleShot(1000, this, [this] { done(); });
        QTimer::singleShot(0, this, [this] { check(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose)
            QTimer::singleShot(0, this, [this] { check(); });
        return false;
    }

private:
    void check() {
        for (const QPointer<QWidget>& w : windows_)
            if (w && w->isVisible() && !(w->windowHandle() && w->windowHandle()->isExposed()))
                return;
        done();
    }
    void done() {
        if (!then_)
            return;
        auto then = std::move(then_);
        then_ = nullptr;
        deleteLater();
        then();
    }

    QList<QPointer<QWidget>> windows_;
    std::function<void()> then_;
};

// A hidden window has no frame; the one it had when last shown, or else the
// active window's, is the best guess, corrected once it has its own.
QSize expectedFrame(const QWidget* window) {
    QSize guess = window->property(kLastFrame).toSize();
    const QWidget* active = QApplication::activeWindow();
    if (guess.isEmpty() && active && active != window)
        guess = frameExtra(active);
    return guess;
}

}  // namespace

void whenOnScreen(const QList<QPointer<QWidget>>& windows, std::function<void()> then) {
    if (!managerFrames()) {
        then();
        return;
    }
    new OnScreen(windows, std::move(then));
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

int monitorHolding(const QRect& outer, const QList<QRect>& monitors) {
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < monitors.size(); ++i) {
        const QRect part = outer.intersected(monitors.at(i));
        const qint64 area = part.isEmpty() ? 0 : qint64(part.width()) * part.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best >= 0 || monitors.isEmpty())
        return best;
    // Off every monitor: the nearest one.
    qint64 nearest = std::numeric_limits<qint64>::max();
    for (int i = 0; i < monitors.size(); ++i) {
        const QPoint d = monitors.at(i).center() - outer.center();
        const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
        if (distance < nearest) {
            best = i;
            nearest = distance;
        }
    }
    return best;
}

QScreen* monitorOf(const QWidget* window) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> monitors;
    for (const QScreen* s : screens)
        monitors.append(s->geometry());
    const int i = monitorHolding(window->frameGeometry(), monitors);
    return i >= 0 ? screens.at(i) : window->screen();
}

void placeOuterAt(QWidget* window, QPoint topLeft) {
    placeOuterAt(window, [topLeft](QSize) { return topLeft; });
}

void placeOuterAt(QWidget* window, const std::function<QPoint(QSize outer)>& where) {
    window->move(where(window->frameGeometry().size()));
    if (window->isVisible() && managerFrames())
        PlaceKeeper::replace(window, where, nullptr);
}

void placeAsItAppears(QWidget* window, const std::function<QPoint(QSize outer)>& where) {
    window->move(where(window->size() + expectedFrame(window)));
    if (managerFrames())
        PlaceKeeper::replace(window, where, nullptr);
}

void whenFramed(QWidget* window, std::function<void()> then) {
    if (!managerFrames() || !window->isVisible() || hasFrame(window)) {
        then();
        return;
    }
    PlaceKeeper::replace(window, nullptr, std::move(then));
}

bool showProgramWindow(QWidget* window) {
    if (window->isVisible() && !window->isMinimized())
        return false;
    if (window->isVisible()) {  // minimised by the window manager
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
        sendTypedKeysTo(window);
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
    // On a scaled screen a window's designed place can put part of it past
    // the monitor's right or bottom edge; it is pushed back inside as well.
    // There a frame of one device pixel is half a pixel of Qt's, which Qt's
    // outer size leaves out: two pixels are kept free for it.
    if (monitor.isNull()) {
        if (QScreen* own = monitorOf(window)) {
            const int frameRounding = own->devicePixelRatio() > 1 ? 2 : 0;
            monitor = own->geometry().adjusted(0, 0, -frameRounding, -frameRounding);
        }
    }
    const QSize guess = expectedFrame(window);
    const auto inside = [wanted, monitor](QSize outer) {
        return monitor.isNull() ? wanted : sameOffsetOnMonitor(QRect(wanted, outer), monitor, monitor);
    };
    window->move(inside(window->size() + guess));
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    sendTypedKeysTo(window);
    placeOuterAt(window, inside);
    return true;
}

void setOuterSize(QWidget* window, QSize outer) {
    const QSize client = outer - frameExtra(window);
    window->setFixedSize(client);
}

#include "WindowPlacement.moc"
