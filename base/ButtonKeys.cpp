/*
 * Installs one shared event filter, owned by `root`, that turns a plain Enter into a click on the
 * button that receives it.
 */
#include "base/ButtonKeys.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

class EnterClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // Keypad Enter carries KeypadModifier, so that one is allowed; Ctrl+Enter and the like
        // pass through.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        static_cast<QPushButton*>(watched)->click();
        return true;
    }
};

}  // namespace

void enterPressesFocusedButton(QWidget* root) {
    auto* filter = new EnterClicks(root);
    // Buttons added to `root` after this call are not covered.
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->installEventFilter(filter);
    }
}
