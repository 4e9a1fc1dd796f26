#pragma once
// The main menu's key combinations act from every window of the program
// while no modal box and no popup menu is open, and a key taken by a menu
// item never reaches the focused control (an edit field would otherwise
// keep Ctrl+X, Ctrl+A and Ctrl+C for itself).

#include <QList>

class QAction;
class QEvent;
class QObject;
class QWidget;

/// Takes over the key combinations of `actions`, which belong to
/// `mainWindow`, from now on (in place of any given before).
void routeMenuKeys(QWidget* mainWindow, const QList<QAction*>& actions);

/// The rule, for the program's event filter: true when `event` (a key or
/// its shortcut override) was a menu key and has been taken.
bool menuKeyEvent(QObject* watched, QEvent* event);
