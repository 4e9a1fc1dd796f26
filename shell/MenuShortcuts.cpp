#include "shell/MenuShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

MenuShortcuts::MenuShortcuts(QWidget* mainWindow, QList<QAction*> actions)
    : mainWindow_(mainWindow), actions_(std::move(actions)) {
    // The actions keep their key text for the menu; dispatch is ours alone.
    for (QAction* a : actions_)
        a->setShortcutContext(Qt::WidgetShortcut);
    qApp->installEventFilter(this);
}

MenuShortcuts::~MenuShortcuts() {
    qApp->removeEventFilter(this);
}

QAction* MenuShortcuts::actionFor(const QEvent* event) const {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() == 0 || key->key() == Qt::Key_unknown)
        return nullptr;
    const QKeySequence pressed(key->keyCombination());
    for (QAction* a : actions_) {
        if (!a->shortcut().isEmpty() && a->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return a;
    }
    return nullptr;
}

bool MenuShortcuts::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // Only keys meant for one of the program's windows, and only while
    // the main window takes input. An open popup menu has the keyboard to
    // itself, as a native menu loop does.
    if (!watched->isWidgetType() || QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
        !mainWindow_->isEnabled())
        return false;
    QAction* action = actionFor(event);
    if (!action)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so that no widget shortcut acts; it arrives as a KeyPress.
        event->accept();
        return true;
    }
    action->trigger();
    return true;
}
