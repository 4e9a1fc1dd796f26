#include "base/WindowPlacement.h"

#include "base/TypeAhead.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr char kLastFrame[] = "taldrinLastFrame";

bool hasFrame(const QWidget* w) {
    return w->frameGeometry().size() != w->geometry().size();
}

// Only a real display has a window manager that frames and places windows.
bool managerFrames() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

QList<QRect> monitorRects() {
    QList<QRect> monitors;
    for (const QScreen* s : QGuiApplication::screens())
        monitors.append(s->geometry());
    return monitors;
}

// The frame around a window's client area, as the manager drew it.
QMargins frameOf(const QWidget* w) {
    const QRect outer = w->frameGeometry();
    const QRect client = w->geometry();
    return {client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
            outer.bottom() - client.bottom()};
}

QSize extraOf(const QMargins& frame) {
    return {frame.left() + frame.right(), frame.top() + frame.bottom()};
}

// A window not framed yet: the frame it had when last shown (as the
// manager drew it, or as the platform still tells it), or else the active
// window's, is the best guess, corrected once it has its own.
QMargins expectedFrame(const QWidget* window) {
    const QMargins last = window->property(kLastFrame).value<QMargins>();
    if (!last.isNull())
        return last;
    if (hasFrame(window))
        return frameOf(window);
    const QWidget* active = QApplication::activeWindow();
    return active && active != window ? frameOf(active) : QMargins();
}

// Puts a window's outer corner at `outer`, given the frame round it (or the
// one it will get): its client area is placed, which every manager keeps
// where it was asked for (a manager that places the frame there instead is
// corrected when the window is exposed).
void putFramedAt(QWidget* window, QPoint outer, const QMargins& frame) {
    window->setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), window->size()));
}

// Follows a shown window's events until it is on the screen. The place is
// taken once, when the window is first exposed: by then the window manager
// has framed it and placed it as it mapped it, and that place gives way to
// the program's, by the outer size now known. A move the user or the
// manager makes after that comes later in the server's events and stays.
// What waits for the frame runs when the frame comes. One per window: a
// newer placement replaces an older one.
class PlaceKeeper : public QObject {
    Q_OBJECT
public:
    PlaceKeeper(QWidget* window, std::function<QPoint(QSize)> where, std::function<void()> framed)
        : QObject(window), window_(window), where_(std::move(where)), framed_(std::move(framed)) {
        setObjectName(QStringLiteral("taldrinPlaceKeeper"));
        window->winId();  // its exposure comes to the native window
        window->installEventFilter(this);
        if (QWindow* handle = window->windowHandle())
            handle->installEventFilter(this);
        // A manager that never maps or frames the window is not waited for
        // longer.
        QTimer::singleShot(kDeadlineMs, this, [this] { finish(); });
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
            // At the event itself, before any later one is handled: the
            // window's geometry already says what the event brought.
            check();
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
    static constexpr int kDeadlineMs = 2000;
    static constexpr int kSettlingMs = 2000;

    void check() {
        if (finished_)
            return;
        if (hasFrame(window_)) {
            window_->setProperty(kLastFrame, QVariant::fromValue(frameOf(window_)));
            if (framed_)
                std::exchange(framed_, nullptr)();
            if (finished_)
                return;
        }
        const QWindow* handle = window_->windowHandle();
        const bool onScreen = handle && handle->isExposed();
        if (where_ && onScreen) {
            // Qt may learn of the frame only after the exposure; the one
            // expected stands in for it until then.
            const QMargins frame = hasFrame(window_) ? frameOf(window_) : expectedFrame(window_);
            const QSize outer = window_->size() + extraOf(frame);
            target_ = QRect(std::exchange(where_, nullptr)(outer), outer);
            // Before the move: the move's own event comes back here at once.
            if (managerFrames() && QGuiApplication::screens().size() > 1)
                managerSettling_.start();
            putIfMoved(frame);
        } else if (managerSettling_.isValid() && hasFrame(window_) && movedByManagerAsItMaps()) {
            if (managerSettling_.hasExpired(kSettlingMs) || corrections_-- == 0)
                managerSettling_.invalidate();
            else
                putIfMoved(frameOf(window_));
        }
        if (!where_ && !managerSettling_.isValid() && (!framed_ || !managerFrames()))
            finish();
    }

    // With several monitors xfwm4 moves a window it has just mapped once or
    // twice more after the program has placed it: onto the monitor of the
    // focused window's corner (or of the pointer), and a modal box beside
    // the window it belongs to. For two seconds such a move is taken back; a
    // user who moves a window at once moves it on its monitor, and no box.
    bool movedByManagerAsItMaps() const {
        const QRect outer = window_->frameGeometry();
        if (outer.topLeft() == target_.topLeft())
            return false;
        const QList<QRect> monitors = monitorRects();
        return window_->isModal() || monitorHolding(outer, monitors) != monitorHolding(target_, monitors);
    }

    void putIfMoved(const QMargins& frame) {
        if (window_->geometry().topLeft() - QPoint(frame.left(), frame.top()) != target_.topLeft())
            putFramedAt(window_, target_.topLeft(), frame);
    }

    // Stops following the window; the object goes once control is back in
    // the event loop, as one of its own handlers may be running.
    void retire() {
        finished_ = true;
        setObjectName(QString());
        window_->removeEventFilter(this);
        if (QWindow* handle = window_->windowHandle())
            handle->removeEventFilter(this);
        deleteLater();
    }

    void finish() {
        if (finished_)
            return;
        // A window that never got a frame: do what waited for it anyway.
        if (framed_)
            std::exchange(framed_, nullptr)();
        retire();
    }

    QWidget* window_;
    std::function<QPoint(QSize)> where_;
    std::function<void()> framed_;
    QRect target_;
    QElapsedTimer managerSettling_;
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

}  // namespace

void whenOnScreen(const QList<QPointer<QWidget>>& windows, std::function<void()> then) {
    if (!managerFrames()) {
        then();
        return;
    }
    new OnScreen(windows, std::move(then));
}

QSize frameExtra(const QWidget* window) {
    return extraOf(frameOf(window));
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
    const int i = monitorHolding(window->frameGeometry(), monitorRects());
    return i >= 0 ? screens.at(i) : window->screen();
}

void placeOuterAt(QWidget* window, QPoint topLeft) {
    placeOuterAt(window, [topLeft](QSize) { return topLeft; });
}

void placeOuterAt(QWidget* window, const std::function<QPoint(QSize outer)>& where) {
    if (window->isVisible() && hasFrame(window)) {
        window->move(where(window->frameGeometry().size()));
    } else {
        const QMargins frame = expectedFrame(window);
        putFramedAt(window, where(window->size() + extraOf(frame)), frame);
    }
    // Where no manager frames windows late, the frame is known as soon as
    // the window is shown: a window placed before it is shown is corrected
    // then.
    if (managerFrames() || !window->isVisible())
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
    const auto inside = [wanted, monitor](QSize outer) {
        return monitor.isNull() ? wanted : sameOffsetOnMonitor(QRect(wanted, outer), monitor, monitor);
    };
    placeOuterAt(window, inside);
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    sendTypedKeysTo(window);
    return true;
}

void setOuterSize(QWidget* window, QSize outer) {
    const QSize client = outer - frameExtra(window);
    window->setFixedSize(client);
}

#include "WindowPlacement.moc"
