#pragma once
// The copy of a file's old content that a save writing into the file itself
// makes first, as careful editors do before they overwrite a file in place:
// whatever happens while the file is overwritten, its old content is whole
// in the backup, where the user can find it. Internal to the file access
// code.

#include "outline/FileAccessPosixCommon.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace posixfile {

/// The folder for backups the file's own folder cannot take:
/// $XDG_STATE_HOME/taldrin/backups, or ~/.local/state/taldrin/backups.
/// Empty when no home is known.
std::filesystem::path privateBackupPath();

/// That folder, open. With `create` it is made (mode 0700) where missing.
/// Not open when it is missing or not the user's own.
Descriptor privateBackupFolder(bool create);

/// What a backup's name says: "<part>.taldrin-backup-<device>-<inode>",
/// with "-<attempt>" added when an earlier backup of the file has the name.
/// The part is the file's name beside the file, or the file's whole path as
/// pathAsName writes it in the private folder; where the folder's name limit
/// requires, it is cut short by whole characters (keeping its start beside
/// the file, its end in the private folder) and the marker says so
/// (".taldrin-backup-cut-"). Device and inode are the file's. The part comes
/// before the last marker and only numbers follow it, so a name reads one
/// way.
struct BackupName {
    std::string_view part;
    bool cut = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t attempt = 0;
};
std::string backupName(std::string_view part, bool cut, dev_t device, ino_t inode, int attempt);
std::optional<BackupName> readBackupName(std::string_view name);

/// A flushed copy of the content of a file, named after it (BackupName):
/// beside it, or, where that folder takes no new file, in the private
/// folder. Mode 0600 and no access list: the backup gives nobody access the
/// file did not. It is held (locked) as long as this object lives, so that
/// nobody takes it for one that a crash left.
class Backup {
public:
    /// Copies the content of the file open as `fd` with status `info`, at
    /// `path`, which is `target` in the folder `folder`. made() is false
    /// when neither place takes the copy.
    Backup(int folder, const std::string& target, const std::filesystem::path& path, int fd, const struct stat& info);
    Backup(const Backup&) = delete;
    Backup& operator=(const Backup&) = delete;

    bool made() const { return static_cast<bool>(file_); }
    /// Where the backup is, for the user.
    const std::filesystem::path& path() const { return path_; }

    /// Writes the whole copy back into `fd` and flushes it; false when that
    /// fails, and the backup is then the only whole copy.
    bool restoreInto(int fd) const;

    /// Removes the backup once the file holds a whole content, flushed.
    void remove();

private:
    // Makes the copy in `folder` (at `folderPath`), named after `part`,
    // which `cut` shortens to a given number of bytes.
    bool makeIn(int folder, const std::filesystem::path& folderPath, const std::string& part,
                const std::function<std::string(std::size_t)>& cut, int fd, const struct stat& info);

    Descriptor privateFolder_;
    int folder_ = -1;
    Descriptor file_;
    std::string name_;
    std::filesystem::path path_;
    off_t size_ = 0;
};

}  // namespace posixfile
