#include "base/ActivationHandBack.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace {

class HandBack : public QObject {
public:
    static HandBack& instance() {
        static auto* one = new HandBack(qApp);
        return *one;
    }

    void watch(QWidget* window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowActivate) {
            recent_.removeAll(window);
            recent_.prepend(window);
        } else if (event->type() == QEvent::Hide && !event->spontaneous() && window->isActiveWindow()) {
            // Hidden by the program, not minimised by the window manager.
            recent_.removeAll(window);
            recent_.removeAll(nullptr);
            for (const QPointer<QWidget>& next : std::as_const(recent_)) {
                if (next->isVisible() && !next->isMinimized()) {
                    next->activateWindow();
                    break;
                }
            }
        }
        return false;
    }

private:
    using QObject::QObject;
    QList<QPointer<QWidget>> recent_;
};

}  // namespace

void handActivationOnWhenHidden(QWidget* window) {
    HandBack::instance().watch(window);
}
