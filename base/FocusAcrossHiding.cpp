/*
 * An event filter on the window notes its focus widget at each hide the program makes, and
 * restores it at the next such show if the focus has moved meanwhile.
 */
#include "base/FocusAcrossHiding.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class FocusAcrossHiding : public QObject {
public:
    explicit FocusAcrossHiding(QWidget* window) : QObject(window), window_(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_)
            return false;
        if (event->type() == QEvent::Hide && !event->spontaneous()) {
            left_ = window_->focusWidget();
        } else if (event->type() == QEvent::Show && !event->spontaneous() && left_ &&
                   window_->focusWidget() != left_) {
            left_->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    QWidget* window_;
    // Turns null when the control is deleted, so a later show leaves the focus alone.
    QPointer<QWidget> left_;
};

}  // namespace

void keepFocusAcrossHiding(QWidget* window) {
    window->installEventFilter(new FocusAcrossHiding(window));
}
