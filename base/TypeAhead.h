#pragma once
// Keys typed at once after a window appears belong to that window. Until the
// window manager has made it the active window, the keyboard still goes to
// the window that was active before (or, under a modal box, to a window the
// box blocks, which would drop them); those keys are passed on to the new
// window's focused control, in the order typed.

class QWidget;

/// The keys typed from now on reach `window` until it becomes active, is
/// hidden, or the user clicks into another window.
void sendTypedKeysTo(QWidget* window);

/// Takes the rule for every modal box and dialog of the program as it
/// appears. Called once at start-up.
void sendTypedKeysToModalWindows();

/// A box or dialog that has just been answered may still get the keys typed
/// right after, until the window manager has moved the keyboard on; once it
/// is deleted they would be lost. It is kept (hidden) for two seconds, which
/// lets the rule above pass them on, and deleted then.
void keepForKeysTypedAfter(QWidget* window);
