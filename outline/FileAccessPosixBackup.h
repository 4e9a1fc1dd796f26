#pragma once
// The copy of a file's old content that a save writing into the file itself
// makes first, as careful editors do before they overwrite a file in place:
// whatever happens while the file is overwritten, its old content is whole
// in the backup, where the user can find it. Internal to the file access
// code.

#include "outline/FileAccessPosixCommon.h"

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace posixfile {

/// The folder for backups the file's own folder cannot take:
/// $XDG_STATE_HOME/taldrin/backups, or ~/.local/state/taldrin/backups. With
/// `create` it is made (mode 0700) where missing. Not open when it is
/// missing or not the user's own.
Descriptor privateBackupFolder(bool create);

/// A flushed copy of the content of a file, named after it: beside it as
/// "<name>.taldrin-backup-<inode>" (the name cut short by whole characters
/// where the folder's name limit requires), or, where that folder takes no
/// new file, in the private folder as the whole path with "%" for "/"
/// followed by the same ending. The inode is the file's: it tells whose
/// backup this is, and marks it as one this program made. Mode 0600 and no
/// access list: the backup gives nobody access the file did not.
class Backup {
public:
    /// Copies the content of the file open as `fd` with status `info`, at
    /// `path`, which is `target` in the folder `folder`. made() is false
    /// when neither place takes the copy.
    Backup(int folder, const std::string& target, const std::filesystem::path& path, int fd, const struct stat& info);
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    bool made() const { return static_cast<bool>(file_); }

    /// Writes the whole copy back into `fd` and flushes it; false when that
    /// fails, and the backup is then the only whole copy.
    bool restoreInto(int fd) const;

    /// Removes the backup once the file holds a whole content, flushed.
    void remove();

private:
    // Makes the copy in `folder`, named after `target`, whose name `cut`
    // shortens to a given number of bytes.
    bool makeIn(int folder, const std::string& target, const std::function<std::string(std::size_t)>& cut, int fd,
                const struct stat& info);

    Descriptor privateFolder_;
    int folder_ = -1;
    Descriptor file_;
    std::string name_;
    off_t size_ = 0;
};

/// Removes the backups that saves of the file at `path` (`target` in
/// `folder`, inode `inode`) left behind, beside it and in the private folder,
/// except the ones live saves hold. Call only after a save has succeeded.
void removeLeftoverBackups(int folder, const std::string& target, const std::filesystem::path& path, ino_t inode);

}  // namespace posixfile
