#pragma once
// Placing windows by their outer (framed) size. The frame exists only once
// the window manager has decorated a shown window: a window is placed before
// it is shown by the frame it is expected to get, and its place is taken
// once more from its own events when it is first on the screen, never by
// waiting for the manager. A move by the user or the manager is never undone.

#include <QList>
#include <QPointer>
#include <QWidget>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QScreen;

/// Size of the frame around the client area: left+right, top+bottom.
QSize frameExtra(const QWidget* window);

/// Centre of `outer` inside `area`: each half rounded toward zero,
/// negative results taken as 0.
QPoint centredTopLeft(const QRect& area, QSize outer);

/// The rectangle that covers all screens.
QRect desktopRect();

/// Where a window whose outer rectangle is `outer` on monitor `from` stands
/// on monitor `to`: at the same offset from the monitor's top-left corner,
/// pushed left and up as far as needed to stay inside its right and bottom
/// edges.
QPoint sameOffsetOnMonitor(const QRect& outer, const QRect& from, const QRect& to);

/// Index of the monitor that holds the larger part of `outer` (the first of
/// equals); for a rectangle on no monitor, the one nearest to its centre.
/// -1 when there is no monitor.
int monitorHolding(const QRect& outer, const QList<QRect>& monitors);

/// The monitor that holds the larger part of the window's outer rectangle.
QScreen* monitorOf(const QWidget* window);

/// Puts a window's outer top-left corner at `topLeft`: a shown, framed
/// window at once; one about to be shown (or not framed yet) by the frame it
/// is expected to get, corrected once when it is first on the screen. A move
/// the user or the window manager makes after that stays. Returns at once.
void placeOuterAt(QWidget* window, QPoint topLeft);
/// The same for a place that depends on the window's outer size, which
/// the frame decides.
void placeOuterAt(QWidget* window, const std::function<QPoint(QSize outer)>& where);

/// Runs `then` once the shown window has its frame: at once when it has one
/// or no window manager frames windows here, else from the event that brings
/// it (or after a second without one, with the window as it is).
void whenFramed(QWidget* window, std::function<void()> then);

/// Runs `then` once every one of the shown windows is on the screen: at
/// once where no window manager maps them, else from their exposure (or
/// after a second, with the windows as they are).
void whenOnScreen(const QList<QPointer<QWidget>>& windows, std::function<void()> then);

/// Shows a window the way every window of the program is shown: a visible
/// window is left alone; a hidden one (or one that a window manager
/// minimised) appears in its normal state, on the active window's monitor,
/// and becomes the active window; the keys typed meanwhile go to it.
/// Returns true when it was not shown before.
bool showProgramWindow(QWidget* window);

/// Resizes a window so that its outer size, frame included, is `outer`.
void setOuterSize(QWidget* window, QSize outer);
