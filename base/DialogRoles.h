#pragma once

class QWidget;
// The program's small windows (the entry dialog, the help windows) are plain
// widgets with a tool or dialog frame; a screen reader would announce them
// as a "filler". They report the dialog role instead.

/// Installs, once, the accessibility factory that gives every top-level
/// plain widget with a tool or dialog frame the dialog role.
void installDialogRoles();

/// Gives `window` the dialog role whatever frame the platform lets it have
/// (on X11 the help windows are plain windows, see base/WindowKinds.h).
void announceAsDialog(QWidget* window);
