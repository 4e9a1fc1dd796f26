#pragma once

#include <QIcon>

/// The application icon (32 x 32, 16 colours): for the main window and the
/// task bar button, set once with QApplication::setWindowIcon.
QIcon applicationIcon();
