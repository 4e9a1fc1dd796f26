#pragma once
// The program keeps no settings, and nothing may keep them on its behalf:
// Qt's file dialog stores its folder history, last folder and column layout
// in the user's QtProject settings each time one is destroyed, and those
// paths would tell where a person keeps their recollections.

/// Moves the settings of every QSettings that names no file of its own
/// (Qt's dialogs among them) to a place where nothing can be read or
/// written. Call once the application object exists, before any dialog.
void keepNoSettings();
