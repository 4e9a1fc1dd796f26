#pragma once
// The names of the files a save makes beside the one it saves, and how a
// name found in a folder is told to be one of them. Internal to the file
// access code.
//
//   backup:    <part>.taldrin-backup-<volume>-<index>[-<n>]
//   temporary: .<part>.taldrin-<volume>-<index>-<process>-<n>.tmp
//
// <volume> and <index> are the identity of a file in upper-case hex, 8 and
// 16 digits: for a backup, that of the old file the save moved aside, which
// the backup keeps (so a file merely named like a backup is not one); for a
// temporary, that of the folder it is made in (earlier versions named it
// after the file it was to replace). <n> and <process> are decimal, without
// leading zeros. The shape is every system's (SaveFileNames.h).
//
// <part> is the name of the file the save was for, whole when it has at most
// 190 UTF-16 units, so that the longest temporary name still fits in 255;
// a longer name gives its first units, cut by whole characters, then "~",
// 16 hex digits of a hash of the whole name (upper-cased, as the file system
// ignores case) and ".". The names cannot be read two ways:
// - the ending after <part> holds only hex and decimal digits and "-"
//   (".tmp" aside), so the marker before it is found in one place only, and
//   a name is the backup or temporary of one <part> at most;
// - a whole name never ends with a dot (Windows takes no such name), a cut
//   <part> always does, so a cut <part> is never a whole name, and two names
//   give the same cut <part> only when they begin alike and their hashes
//   agree (2^-64 for names that differ).

#include "outline/FileAccessWinCommon.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace winfile {

/// The part of backup and temporary names that stands for the file `name`.
std::wstring namePart(std::wstring_view name);

/// The backup name for the file `part` stands for, whose old version has the
/// identity `old`; `attempt` > 0 when earlier names are taken.
std::wstring backupName(std::wstring_view part, const FileId& old, int attempt);

/// A fresh temporary name (a counter within the process) for the file
/// `part` stands for, made in the folder whose identity is `owner`.
std::wstring temporaryName(std::wstring_view part, const FileId& owner);

/// The identity a backup name of `part`'s file carries; none when `name` is
/// no such backup name.
std::optional<FileId> backupOf(std::wstring_view name, std::wstring_view part);

/// The identity a temporary name of `part`'s file carries; none when `name`
/// is no such temporary name.
std::optional<FileId> temporaryOf(std::wstring_view name, std::wstring_view part);

}  // namespace winfile
