#pragma once
// Placing windows by their outer (framed) size. The frame exists only once
// the window manager has decorated a shown window, so these helpers wait
// for it briefly where there is a window manager to wait for.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

/// Waits (a second at most) until the shown window has its frame and is
/// on screen.
void waitForFrame(QWidget* window);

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

/// Moves a window's outer top-left corner to `topLeft`, and on X11 makes
/// sure the window manager left it there.
void placeOuterAt(QWidget* window, QPoint topLeft);
/// The same for a place that depends on the window's outer size, which may
/// change when the manager frames the window.
void placeOuterAt(QWidget* window, const std::function<QPoint(QSize outer)>& where);

/// Shows a window the way every window of the program is shown: a visible
/// window is left alone; a hidden one (or one that a window manager
/// minimised) appears in its normal state, on the active window's monitor,
/// and becomes the active window. Returns true when it was not shown before.
bool showProgramWindow(QWidget* window);

/// Resizes a window so that its outer size, frame included, is `outer`.
void setOuterSize(QWidget* window, QSize outer);
