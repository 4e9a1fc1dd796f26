#pragma once
// The X server's keyboard focus handed from a window the program is hiding
// to the window the user goes back to, at once.

class QWidget;

/// X11 only: gives `window` the server's input focus now, as the program
/// hides the window that has it. When a focused window goes, the server
/// gives the keyboard to no window until the window manager chooses the
/// next one; under KWin and Mutter that takes long enough for keys typed
/// meanwhile to be lost (Ctrl+S right after the Return that closes an error
/// box, the keys right after closing a help window). Does nothing off X11,
/// through XWayland, or when `window` is not on the screen.
void handX11KeyboardTo(QWidget* window);
