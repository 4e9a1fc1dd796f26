#include "base/TypeAhead.h"

#include "base/X11Keys.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// The longest a window that the manager never activates gets the keys.
constexpr qint64 kLongestMs = 2000;

class TypeAhead : public QObject {
public:
    static TypeAhead& instance() {
        static auto* one = [] {
            auto* rule = new TypeAhead(qApp);
            interceptX11Keys([rule](QWidget* keyboardAt, const QKeyEvent& key) {
                return rule->passOnFromBlocked(keyboardAt, key);
            });
            return rule;
        }();
        return *one;
    }

    void expect(QWidget* window, bool untilAnyActive) {
        pending_ = window;
        untilAnyActive_ = untilAnyActive;
        reached_ = false;
        since_.start();
        // The user may have changed the layout since the last window.
        rereadX11KeyboardLayout();
    }

    bool handle(QObject* watched, QEvent* event) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return pending_ && passOn(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Show:
            if (watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(watched);
                if (w->isWindow() && w->isModal() && !w->isActiveWindow())
                    expect(w, true);
            }
            return false;
        case QEvent::WindowActivate:
            // Whichever window of the program the manager activates, the
            // user now types into it: the window shown, or one the user
            // chose by keyboard while the manager held the shown one back.
            // A window the activation goes back to waits for its own.
            if (watched == pending_ ||
                (untilAnyActive_ && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()))
                pending_ = nullptr;
            return false;
        case QEvent::Hide:
            // The program hiding the window ends the rule. A hide the window
            // manager reports does not: Mutter marks a window it is mapping
            // as hidden for a moment (GNOME on Xorg), and the keys typed
            // meanwhile still belong to it.
            if (watched == pending_ && !event->spontaneous())
                pending_ = nullptr;
            return false;
        case QEvent::MouseButtonPress:
            // The user has chosen where to work.
            if (event->spontaneous() && watched->isWindowType())
                pending_ = nullptr;
            return false;
        default:
            return false;
        }
    }

private:
    using QObject::QObject;

    static QWidget* windowOf(QObject* o) {
        if (o->isWidgetType())
            return static_cast<QWidget*>(o)->window();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == o)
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

    // The window the keys go to, or nullptr once the rule has ended.
    QWidget* target() {
        if (!pending_ || !pending_->isVisible() || since_.elapsed() > kLongestMs) {
            pending_ = nullptr;
            return nullptr;
        }
        return pending_;
    }

    // A popup of the window itself (a field's completion list) has the
    // keys while it is open, and hands them on to its field as it would.
    static QWidget* ownPopup(QWidget* window) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return nullptr;
        // A completion list has no parent; its focus stays with its field.
        QWidget* owner = popup->focusProxy() ? popup->focusProxy() : popup;
        return window->isAncestorOf(owner) ? popup : nullptr;
    }

    // Where a key that the accessibility bridge held goes: the active
    // window, when the window the key was first sent to no longer is.
    static QWidget* heldKeyTarget(QObject* sentTo) {
        QWidget* active = QApplication::activeWindow();
        QWidget* own = windowOf(sentTo);
        return active && own && own != active && active->isVisible() ? active : nullptr;
    }

    static void deliver(QWidget* window, const QKeyEvent* key) {
        QWidget* focus = ownPopup(window);
        if (!focus)
            focus = window->focusWidget() ? window->focusWidget() : firstFocus(window);
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count());
        QApplication::sendEvent(focus, &copy);
    }

    // A key as the platform delivers it, to the window that has the
    // keyboard, goes on to the window that is about to have it. With a
    // screen reader listening, Qt's accessibility bridge holds every key
    // until the reader has seen it and then sends it to the same window
    // again, no longer marked as coming from the platform: a key to a
    // window is the user's either way (the copies passed on go to controls).
    bool passOn(QObject* watched, QKeyEvent* key) {
        if (!watched->isWindowType())
            return false;
        QWidget* to = target();
        // A key the bridge held may come back after the window it was
        // typed for has become active and the rule has ended: it still
        // belongs there, not to the window that had the keyboard before.
        if (!to && !key->spontaneous())
            to = heldKeyTarget(watched);
        // Keys of an open menu stay with it.
        if (!to || (QApplication::activePopupWidget() && !ownPopup(to)) || windowOf(watched) == to)
            return false;
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != to) {
            pending_ = nullptr;
            return false;
        }
        deliver(to, key);
        return true;
    }

public:
    // Keys that the X server still sends to a window which the shown modal
    // box or dialog blocks: Qt would drop them unseen. Until the box has the
    // keyboard, every key is passed on here, so that none overtakes another.
    bool passOnFromBlocked(QWidget* keyboardAt, const QKeyEvent& key) {
        QWidget* to = target();
        if (!to || QApplication::activeModalWidget() != to || (QApplication::activePopupWidget() && !ownPopup(to)))
            return false;
        // From the moment the box has the keyboard, Qt delivers every key.
        reached_ = reached_ || keyboardAt == to;
        if (reached_)
            return false;
        deliver(to, &key);
        return true;
    }

private:
    QPointer<QWidget> pending_;
    bool reached_ = false;
    bool untilAnyActive_ = true;
    QElapsedTimer since_;
};

}  // namespace

void sendTypedKeysTo(QWidget* window) {
    if (!window->isActiveWindow())
        TypeAhead::instance().expect(window, true);
}

void giveTypedKeysBackTo(QWidget* window) {
    if (!window->isActiveWindow())
        TypeAhead::instance().expect(window, false);
}

bool typeAheadEvent(QObject* watched, QEvent* event) {
    return TypeAhead::instance().handle(watched, event);
}
