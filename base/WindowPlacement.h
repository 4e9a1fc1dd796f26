#pragma once
// Placing windows by their outer (framed) size. The frame exists only once
// the window manager has decorated a shown window, so these helpers wait
// for it briefly where there is a window manager to wait for.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

/// Waits (a short while at most) until the shown window has its frame.
void waitForFrame(QWidget* window);

/// Size of the frame around the client area: left+right, top+bottom.
QSize frameExtra(const QWidget* window);

/// Centre of `outer` inside `area`: each half rounded toward zero,
/// negative results taken as 0.
QPoint centredTopLeft(const QRect& area, QSize outer);

/// The rectangle that covers all screens.
QRect desktopRect();

/// Shows a window the way every window of the program is shown: a visible
/// window is left alone; a hidden one appears in its normal state and
/// becomes the active window. Returns true when it was hidden before.
bool showProgramWindow(QWidget* window);

/// Resizes a window so that its outer size, frame included, is `outer`.
void setOuterSize(QWidget* window, QSize outer);
