#pragma once
// What start-up sets for the whole program, once the application object
// exists and before the first window is created.

/// Qt's own texts in Russian, no settings kept by Qt on the program's
/// behalf, Qt's own (not the desktop's) file dialogs, the program's font,
/// dialog roles for screen readers, and the one filter that applies the
/// program-wide rules (menu keys, type-ahead, text-field menus).
void setUpProgramWide();
