#pragma once
// Keys of the X server as Qt names them, for the few keys that Qt itself
// never delivers: those the server addresses to a window that a modal box
// or dialog blocks (Qt drops them before any event filter sees them).

#include <QKeyEvent>
#include <functional>

class QWidget;

/// Hands every key press and release that the X server sends to one of the
/// program's windows to `take` before Qt handles it; a key that `take`
/// accepts (returns true for) goes no further. `take` gets the window that
/// had the keyboard as the key was typed. Does nothing off X11.
void interceptX11Keys(std::function<bool(QWidget* keyboardAt, const QKeyEvent& key)> take);

/// Forgets the keyboard layout read so far; the next key reads it afresh.
void rereadX11KeyboardLayout();
