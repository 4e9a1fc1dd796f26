#include "base/MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

struct MenuKeys {
    QPointer<QWidget> mainWindow;
    QList<QPointer<QAction>> actions;
};

MenuKeys& menuKeys() {
    static MenuKeys keys;
    return keys;
}

QAction* actionFor(const QEvent* event) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() == 0 || key->key() == Qt::Key_unknown)
        return nullptr;
    const QKeySequence pressed(key->keyCombination());
    for (QAction* a : std::as_const(menuKeys().actions)) {
        if (a && !a->shortcut().isEmpty() && a->shortcut().matches(pressed) == QKeySequence::ExactMatch)
            return a;
    }
    return nullptr;
}

}  // namespace

void routeMenuKeys(QWidget* mainWindow, const QList<QAction*>& actions) {
    MenuKeys& keys = menuKeys();
    keys.mainWindow = mainWindow;
    keys.actions.clear();
    // The actions keep their key text for the menu; dispatch is ours alone.
    for (QAction* a : actions) {
        a->setShortcutContext(Qt::WidgetShortcut);
        keys.actions.append(a);
    }
}

bool menuKeyEvent(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    // Only keys meant for one of the program's windows, and only while
    // the main window takes input. An open popup menu has the keyboard to
    // itself, as a native menu loop does.
    const QWidget* mainWindow = menuKeys().mainWindow;
    if (!mainWindow || !watched->isWidgetType() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget() || !mainWindow->isEnabled())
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
