#pragma once
// How the program's secondary windows present themselves to the window
// manager.

class QWidget;

enum class FrameKind { Tool, Dialog };

/// A window with a frame of the given kind (small tool caption or dialog
/// frame, a close box only, fixed size) that belongs to no other window, so
/// that the main window can cover it. On X11, where managers keep a tool
/// window or dialog above the rest of its program, it is an ordinary window
/// whose hints ask for a close box only.
void setFreeStandingFrame(QWidget* window, FrameKind kind);

/// Shows no icon in the window's caption, instead of the application icon
/// that every window takes by default.
void showNoWindowIcon(QWidget* window);
