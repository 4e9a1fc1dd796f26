#pragma once
// The file tests' own state folder: XDG_STATE_HOME points into a fresh
// temporary folder for the whole test program, so that the backups a save
// puts in the user's private folder never land in a real home.

#include <filesystem>
#include <set>
#include <string>

/// The private backup folder saves use while the tests run.
std::filesystem::path privateBackupFolderPath();

/// The names of the files in it (none while it does not exist).
std::set<std::string> privateBackups();
