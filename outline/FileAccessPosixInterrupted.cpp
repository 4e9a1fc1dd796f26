// Finding the backups that saves cut short left behind, so that the user
// learns of them before trusting the file.

#include "outline/FileAccess.h"

#include "outline/FileAccessPosixBackup.h"
#include "outline/FileAccessPosixCommon.h"
#include "outline/FileAccessPosixNames.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>

namespace fs = std::filesystem;

namespace {

using posixfile::Descriptor;

struct Found {
    fs::path path;
    timespec made{};
    std::uint64_t attempt = 0;
};

bool notLater(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

// The backups in `folder` (at `folderPath`) that are the file's: by their
// name, or by the file's inode when `sameFileWhenWritten` says the file was
// there when the backup was written (only those are opened). A backup a live
// save holds is locked and not counted.
void collect(int folder, const fs::path& folderPath,
             const std::function<bool(const posixfile::BackupName&)>& byName,
             const std::function<bool(const posixfile::BackupName&)>& byInode,
             const std::function<bool(const timespec&)>& sameFileWhenWritten, std::vector<Found>& found)
{
    posixfile::forEachName(folder, [&](const char* entry) {
        const std::optional<posixfile::BackupName> name = posixfile::readBackupName(entry);
        if (!name)
            return;
        const bool named = byName(*name);
        if (!named && !byInode(*name))
            return;
        Descriptor file(::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat info {};
        if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
            !(named || sameFileWhenWritten(info.st_mtim)) || !posixfile::lockUnlessHeld(file.get(), LOCK_SH))
            return;
        found.push_back({folderPath / entry, info.st_mtim, name->attempt});
    });
}

}  // namespace

std::vector<fs::path> interruptedSaveBackups(const fs::path& path)
{
    if (posixfile::hasNul(path))
        return {};
    const fs::path target = posixfile::followLinks(path);
    // One look at the file: its kind, inode, device and, where the file
    // system tells it, when it was made.
    struct statx file {};
    if (::statx(AT_FDCWD, target.c_str(), 0, STATX_TYPE | STATX_INO | STATX_BTIME, &file) != 0 ||
        !S_ISREG(file.stx_mode))
        return {};
    const ino_t inode = file.stx_ino;
    const dev_t device = makedev(file.stx_dev_major, file.stx_dev_minor);
    const std::string name = target.filename().string();
    const fs::path folderPath = posixfile::folderOf(target);
    // An inode number freed by a file is soon given to a new one: the file
    // is the one a backup was made of only if it existed before the backup
    // was written. Where the file system does not tell when a file was
    // made, only names count.
    const bool knowsBirth = (file.stx_mask & STATX_BTIME) != 0;
    const timespec born{static_cast<time_t>(file.stx_btime.tv_sec), static_cast<long>(file.stx_btime.tv_nsec)};
    const auto sameFileAsBefore = [&](const timespec& backupWritten) {
        return knowsBirth && notLater(born, backupWritten);
    };
    std::vector<Found> found;

    // A backup is taken for the file's when its name holds the file's name
    // (or path), or the file's inode: so a backup made before the file was
    // last replaced is found, and so is one made under another of the
    // file's names (a hard link). A name cut short could also be another
    // file's with the same start; telling the user of a backup too many is
    // the lesser harm.
    // Beside the file, the backup is on the file's own file system. The
    // device number is not compared there, since some file systems number
    // their devices anew at each mount.
    if (const Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder) {
        collect(
            folder.get(), folderPath,
            [&](const posixfile::BackupName& backup) {
                return backup.cut ? posixfile::isStartOf(backup.part, name) : backup.part == name;
            },
            [&](const posixfile::BackupName& backup) { return backup.inode == inode; }, sameFileAsBefore, found);
    }
    // In the private folder backups of files of every file system meet: the
    // device must match as well.
    if (const Descriptor privateFolder = posixfile::privateBackupFolder(false)) {
        const std::string pathName = posixfile::pathAsName(target);
        collect(
            privateFolder.get(), posixfile::privateBackupPath(),
            [&](const posixfile::BackupName& backup) {
                return backup.cut ? posixfile::isPathNameEndOf(backup.part, pathName) : backup.part == pathName;
            },
            [&](const posixfile::BackupName& backup) { return backup.inode == inode && backup.device == device; },
            sameFileAsBefore, found);
    }

    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.made.tv_sec, a.made.tv_nsec, a.attempt) < std::tie(b.made.tv_sec, b.made.tv_nsec, b.attempt);
    });
    std::vector<fs::path> paths;
    for (Found& backup : found)
        paths.push_back(std::move(backup.path));
    return paths;
}
