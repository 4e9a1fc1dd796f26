#pragma once
// What the user is told before opening or saving over a file whose last
// save was cut short (a crash, a kill, a power cut): the file may be
// incomplete, and its earlier content is in a backup that stays until the
// user removes it.

#include <QString>

#include <filesystem>
#include <vector>

/// The notice for the file `file` and the backups found for it, earliest
/// first; empty when there are none. Paths are written with the system's
/// separators.
QString interruptedSaveNotice(const QString& file, const std::vector<std::filesystem::path>& backups);

/// Shows that notice in an information box when backups of the file at
/// `path` (named `file` to the user) are found; nothing otherwise.
void tellOfInterruptedSaves(const QString& file, const std::filesystem::path& path);
