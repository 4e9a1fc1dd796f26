#pragma once

class QWidget;

/// Keeps a parentless tool window in front of every window of the program,
/// not of one window only, while the program is active. On X11 the window
/// is made transient for the root window, which window managers take as
/// transient for the whole window group (the program); Qt would name its
/// hidden client leader window, which some managers ignore.
void keepInFrontOfTheProgram(QWidget* window);

/// Whether `window` was given to the whole program above (on X11 only).
bool keptInFrontOfTheProgram(const QWidget* window);
