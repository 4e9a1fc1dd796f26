#pragma once
// File access that never loses the user's data. A file being saved is held
// exclusively, and one being loaded against saves: another Taldrin cannot
// save over a file while it is loaded or saved (advisory locks on POSIX,
// shared for reading so that network file systems give them; opening
// without sharing on Windows). A save never takes the place of a file
// another program put at the name meanwhile.
// A save replaces the file in one step where that keeps everything the file
// is beyond its bytes, and writes into the file itself where it would not,
// its old content copied to a backup first; a failure at any point leaves
// the earlier file whole, and a crash leaves it whole or in the backup.
// Error messages name the path exactly as passed.

#include "outline/ByteSink.h"
#include "outline/LargeBlocks.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

/// An existing regular file opened for reading and held until destruction.
class ExclusiveInputFile {
public:
    /// Throws EFOpenError "Cannot open file %s" for a missing or unreadable
    /// file, anything but a regular file, or a file another Taldrin saves.
    explicit ExclusiveInputFile(const std::filesystem::path& path);
    ~ExclusiveInputFile();
    ExclusiveInputFile(const ExclusiveInputFile&) = delete;
    ExclusiveInputFile& operator=(const ExclusiveInputFile&) = delete;

    /// Every byte of the file. Throws EFReadError when reading fails or the
    /// file does not fit in memory.
    ByteBuffer readAll();

private:
    std::filesystem::path path_;
    // The open file: a descriptor on POSIX, a HANDLE on Windows; -1 is none
    // on both (INVALID_HANDLE_VALUE on Windows).
    std::intptr_t handle_ = -1;
};

/// Saves what `produce` writes as the file at `path`. A symbolic link at
/// `path` stays; the file it leads to is saved.
/// An existing file is normally replaced once the new one is wholly on disk,
/// the new file carrying the old one's owner and group, permission bits and
/// extended attributes (access lists among them) and no attribute the old
/// one lacked. Where that cannot keep them (a file with more than one hard
/// link, an owner or attribute the saver cannot give or take away, a
/// writable file in a folder the saver may not create files in) the content
/// is written into the existing file instead, after its old content has
/// been copied to a backup and flushed: beside the file, or where its folder
/// takes no new file, in the user's private folder (FileAccessPosixBackup.h
/// on POSIX). On Windows the file replaced is kept under a backup name until
/// the new one has taken its place. A failed write or flush puts the whole
/// old content back; a save that ends, well or not, removes the backup it
/// made itself and no other; a crash leaves it, for
/// interruptedSaveBackups() to find.
/// Throws EFCreateError "Cannot create file %s" (a missing folder, an invalid
/// name, a folder or other non-regular file in the way, no right to write, a
/// read-only file, a file another Taldrin holds, no room for a backup) before
/// anything is written, and also once the new content is written when another
/// program has put a file at the name meanwhile (which stays as it is), and EFWriteError "Cannot write file %s" when writing
/// fails, also past the file size limit (which never ends the program);
/// either way the old file is as it was. Should putting the old content back
/// fail too, EFDamagedError says so and names the backup, which stays.
/// A temporary file that a killed save leaves behind is named after the file
/// it belongs to, and the next save of that file removes it; a file merely
/// named like one, or another file's temporary, stays.
void saveFileSafely(const std::filesystem::path& path, const std::function<void(ByteSink&)>& produce);

/// The backups that saves of the file at `path` (a link followed) left
/// behind when they were cut short by a crash, a kill or a power cut: while
/// one exists, the file may be incomplete and the backup holds its content
/// from before that save. The earliest backup comes first (its content is
/// the last one known to be whole). Found beside the file and in the private
/// folder; a backup another save holds right now is not counted. Empty when
/// there is none, also when the file or its folder cannot be read.
std::vector<std::filesystem::path> interruptedSaveBackups(const std::filesystem::path& path);
