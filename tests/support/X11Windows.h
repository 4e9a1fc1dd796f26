#pragma once
// What a window manager on a real X server says about the program's
// windows, and the requests a task bar, a pager or a frame's buttons send
// to it. Only for tests on the xcb platform.

#include <QList>
#include <QString>

class QWidget;

namespace x11 {

/// ICCCM WM_STATE of a window: what the manager made of it.
enum class WmState { Missing = -1, Withdrawn = 0, Normal = 1, Iconic = 3 };

WmState wmState(const QWidget* window);
/// The window that WM_TRANSIENT_FOR names, 0 when the property is absent.
unsigned transientFor(const QWidget* window);
/// The icon images of the window (_NET_WM_ICON), empty when it has none.
/// Some managers write a default icon of their own into a window that
/// sets none.
QList<unsigned> icon(const QWidget* window);
/// _NET_CLIENT_LIST_STACKING: the managed windows, bottom first.
QList<unsigned> stacking();
/// True when `upper` stands above `lower` in the manager's stacking order.
bool isAbove(const QWidget* upper, const QWidget* lower);
/// The name the running window manager gives itself.
QString windowManagerName();

/// The frame's minimise button: asks the manager to iconify the window.
void iconify(const QWidget* window);
/// A pager's move (as wmctrl -e does): asks the manager to put the window's
/// outer top-left corner at `topLeft`.
void moveByManager(const QWidget* window, int x, int y);
/// A task bar click: asks the manager to restore and activate the window.
void activateFromTaskBar(const QWidget* window);
/// The frame's close box: asks the manager to close the window, which
/// sends it WM_DELETE_WINDOW.
void closeBox(const QWidget* window);
/// Clicks the middle of a widget through the X server, as a user does: the
/// manager sees a fresh user time and activates what the click opens.
bool clickOnServer(const QWidget* widget);
/// Presses keys through the X server (so the manager sees them), as
/// xdotool names them: "alt+F4".
bool pressKeysOnServer(const QString& keys);

}  // namespace x11
