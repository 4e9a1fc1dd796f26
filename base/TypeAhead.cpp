#include "base/TypeAhead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

class TypeAhead : public QObject {
public:
    static TypeAhead& instance() {
        static auto* one = [] {
            auto* filter = new TypeAhead(qApp);
            qApp->installEventFilter(filter);
            return filter;
        }();
        return *one;
    }

    void expect(QWidget* window) { pending_ = window; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return pending_ && passOn(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Show:
            if (watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(watched);
                if (w->isWindow() && w->isModal() && !w->isActiveWindow())
                    pending_ = w;
            }
            return false;
        case QEvent::WindowActivate:
        case QEvent::Hide:
            if (watched == pending_)
                pending_ = nullptr;
            return false;
        case QEvent::MouseButtonPress:
            // The user has chosen another window.
            if (pending_ && watched->isWindowType() && windowOf(watched) != pending_)
                pending_ = nullptr;
            return false;
        default:
            return false;
        }
    }

private:
    using QObject::QObject;

    static QWidget* windowOf(QObject* window) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window)
                return w;
        return nullptr;
    }

    // The control that takes the focus when a window without one becomes
    // active: the first in its tab chain that accepts the focus by Tab, as
    // Qt chooses it. Given the focus now, so that the window keeps it.
    static QWidget* firstFocus(QWidget* window) {
        for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
            if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                w->window() == window) {
                w->setFocus(Qt::TabFocusReason);
                return w;
            }
        }
        return window;
    }

    // A key as the platform delivers it, to the window that has the
    // keyboard, goes on to the window that is about to have it.
    bool passOn(QObject* watched, QKeyEvent* key) {
        if (!key->spontaneous() || !watched->isWindowType())
            return false;
        QWidget* target = pending_;
        if (!target->isVisible()) {
            pending_ = nullptr;
            return false;
        }
        // Keys of an open menu stay with it; a window that a modal box
        // blocks gets none.
        if (QApplication::activePopupWidget() || windowOf(watched) == target)
            return false;
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != target) {
            pending_ = nullptr;
            return false;
        }
        QWidget* focus = target->focusWidget() ? target->focusWidget() : firstFocus(target);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        QApplication::sendEvent(focus, &copy);
        return true;
    }

    QPointer<QWidget> pending_;
};

}  // namespace

void sendTypedKeysTo(QWidget* window) {
    if (!window->isActiveWindow())
        TypeAhead::instance().expect(window);
}

void sendTypedKeysToModalWindows() {
    TypeAhead::instance();
}

void keepForKeysTypedAfter(QWidget* window) {
    window->hide();
    QTimer::singleShot(2000, window, &QObject::deleteLater);
}
