#pragma once
// Every window is laid out in fixed pixels for the program's font. A desktop
// theme (qt6ct, the KDE font settings) sets its own application font, which
// would make captions overflow their controls; a font set on the window
// itself, with every attribute fixed, outranks the application's.

class QWidget;

/// Gives `window` and, through it, all its controls the program's font,
/// whatever the application font is or becomes.
void holdProgramFont(QWidget* window);
