/*
 * Keeps a list of the program's ordinary windows by last activation and uses it to choose which
 * one gets the keyboard when another is hidden. Events reach the single HandBack object through
 * activationEvent(): WindowActivate updates the list, Hide acts on it. An ordinary window must be
 * registered with handActivationOnWhenHidden() to pass its activation on; a modal one needs no
 * registration and hands the keyboard to its parent's window. windowWorkedInLast() reads the same
 * list.
 */
#include "base/ActivationHandBack.h"

#include "base/TypeAhead.h"
#include "base/X11Focus.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

bool ordinaryWindow(const QObject* o) {
    if (!o->isWidgetType())
        return false;
    const auto* w = static_cast<const QWidget*>(o);
    if (!w->isWindow() || w->isModal())
        return false;
    const Qt::WindowType type = w->windowType();
    // Popups, tooltips and splash screens have other window types and so do not enter the list.
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
}

bool isModalWindow(const QObject* o) {
    return o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow() && static_cast<const QWidget*>(o)->isModal();
}

bool workable(const QWidget* w) {
    return w && w->isVisible() && !w->isMinimized();
}

class HandBack : public QObject {
public:
    static HandBack& instance() {
        static auto* one = new HandBack(qApp);
        return *one;
    }

    void watch(QWidget* window) { handsOn_.append(window); }

    QList<QWidget*> recent() {
        // A QPointer turns null when its window is destroyed; those entries are cleared here, so
        // callers get no null pointers.
        recent_.removeAll(nullptr);
        QList<QWidget*> out;
        for (const QPointer<QWidget>& w : std::as_const(recent_))
            out.append(w);
        return out;
    }

    void handle(QObject* watched, QEvent* event) {
        if (event->type() == QEvent::WindowActivate && ordinaryWindow(watched)) {
            auto* window = static_cast<QWidget*>(watched);
            // Removing before prepending keeps each window in the list once: after activating A,
            // B, A the order is A, B.
            recent_.removeAll(window);
            recent_.prepend(window);
        } else if (event->type() == QEvent::Hide && !event->spontaneous() && handsOn_.contains(watched)) {
            auto* window = static_cast<QWidget*>(watched);
            // Hidden by the program, not minimised by the window manager.
            if (!window->isActiveWindow())
                return;
            recent_.removeAll(window);
            // recent() returns a copy, so an activation event delivered during activateWindow()
            // can change recent_ without disturbing this loop. With C, B, A in the list and C
            // hidden, B is tried first, then A if B is minimised.
            for (QWidget* next : recent()) {
                if (workable(next)) {
                    handX11KeyboardTo(next);
                    next->activateWindow();
                    giveTypedKeysBackTo(next);
                    break;
                }
            }
        } else if (event->type() == QEvent::Hide && !event->spontaneous() && isModalWindow(watched)) {
            // A box or dialog the program closes: the keyboard goes straight
            // back to the window it stood over, where the manager sends the
            // activation too.
            auto* box = static_cast<QWidget*>(watched);
            // The parent may be a widget inside a window, so the window around it is taken.
            QWidget* over = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            if (box->isActiveWindow())
                handX11KeyboardTo(over);
        }
    }

private:
    using QObject::QObject;
    QList<QPointer<QWidget>> recent_;
    QList<QPointer<QWidget>> handsOn_;
};

}  // namespace

void handActivationOnWhenHidden(QWidget* window) {
    HandBack::instance().watch(window);
}

QList<QWidget*> windowsByRecentActivation() {
    return HandBack::instance().recent();
}

QWidget* windowWorkedInLast() {
    for (QWidget* w : HandBack::instance().recent())
        if (workable(w))
            return w;
    return nullptr;
}

void activationEvent(QObject* watched, QEvent* event) {
    HandBack::instance().handle(watched, event);
}

void giveActivationBackTo(QWidget* window) {
    if (!workable(window))
        return;
    window->activateWindow();
    giveTypedKeysBackTo(window);
}
