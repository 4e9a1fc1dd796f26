#pragma once
// A window that is hidden and shown again gets its focus back where the
// user left it. Qt remembers that control itself, but an activation the
// platform delivers to the window after it is hidden (Wine does) finds the
// control invisible and moves the focus to the first one in the tab order.

class QWidget;

/// Remembers the window's focused control when it is hidden and gives it
/// the focus again when the window is shown.
void keepFocusAcrossHiding(QWidget* window);
