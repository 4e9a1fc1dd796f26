/*
 * Keeps a copy of a file's old content that can be written back into the file later. The
 * constructor makes the copy beside the file or, failing that, in a private folder of the user;
 * restoreInto writes it back and remove deletes it. The copy's name carries the file's device and
 * inode, and readBackupName turns such a name back into its parts. The content is flushed before
 * the copy gets its name, so a named backup is a whole one.
 */
#include "outline/FileAccessPosixBackup.h"

#include "outline/FileAccessPosixNames.h"
#include "outline/FileAccessPosixTemporary.h"
#include "outline/SaveFileNames.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/xattr.h>
#include <vector>

namespace fs = std::filesystem;

namespace posixfile {

namespace {

// Room for the marker, the cut mark, a device and an inode of 20 digits
// each, two "-" and an attempt.
constexpr std::size_t kMarkRoom = 16 + 4 + 20 + 1 + 20 + 4;
constexpr std::size_t kChunk = 1 << 20;

// Copies size bytes in chunks of up to 1 MiB: 2.5 MiB takes reads of 1, 1 and 0.5 when each is
// filled. Explicit offsets leave both file positions alone, so the same descriptors can serve
// again for a copy from the start.
bool copyAll(int from, int to, off_t size)
{
    std::vector<char> chunk(kChunk);
    for (off_t done = 0; done < size;) {
        const ssize_t got = ::pread(from, chunk.data(), std::min<std::size_t>(kChunk, static_cast<std::size_t>(size - done)), done);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero here means the source ended before size, which counts as a failure rather than a
        // short copy.
        if (got <= 0)
            return false;
        for (ssize_t put = 0; put < got;) {
            const ssize_t written = ::pwrite(to, chunk.data() + put, static_cast<std::size_t>(got - put), done + put);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            put += written;
        }
        done += got;
    }
    return true;
}

}  // namespace

std::string backupName(std::string_view part, bool cut, dev_t device, ino_t inode, int attempt)
{
    std::vector<std::string> numbers{std::to_string(device), std::to_string(inode)};
    if (attempt > 0)
        numbers.push_back(std::to_string(attempt));
    return savenames::compose(savenames::Kind::backup, part, cut, numbers);
}

std::optional<BackupName> readBackupName(std::string_view name)
{
    const auto read = savenames::read(savenames::Kind::backup, name);
    // Device and inode are required, the attempt is optional.
    if (!read || read->numbers.size() < 2 || read->numbers.size() > 3)
        return std::nullopt;
    std::optional<std::uint64_t> numbers[3];
    for (std::size_t at = 0; at < read->numbers.size(); ++at)
        if (!(numbers[at] = savenames::decimal(read->numbers[at])))
            return std::nullopt;
    if (read->numbers.size() == 3 && *numbers[2] == 0)
        return std::nullopt;  // the first attempt has no number
    return BackupName{read->part, read->cut, *numbers[0], *numbers[1], numbers[2].value_or(0)};
}

std::filesystem::path privateBackupPath()
{
    fs::path base;
    // Relative or empty values are passed over, so the result is absolute or, when no source gives
    // such a path, empty.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = fs::path(home) / ".local" / "state";
    else if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir && user->pw_dir[0] == '/')
        base = fs::path(user->pw_dir) / ".local" / "state";
    else
        return {};
    return base / "taldrin" / "backups";
}

Descriptor privateBackupFolder(bool create)
{
    const fs::path path = privateBackupPath();
    if (path.empty())
        return Descriptor();
    if (create) {
        fs::path made;
        for (const fs::path& part : path) {
            made /= part;
            ::mkdir(made.c_str(), 0700);  // an existing folder stays as it is
        }
    }
    // A failed mkdir shows up here. A link as the last component is refused, and so is a folder
    // another user owns.
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!folder || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid())
        return Descriptor();
    // Group and other permissions are withdrawn only when creating; a mere lookup changes nothing.
    if ((info.st_mode & 077) != 0 && create && ::fchmod(folder.get(), 0700) != 0)
        return Descriptor();
    return folder;
}

Backup::Backup(int folder, const std::string& target, const fs::path& path, int fd, const struct stat& info)
    : size_(info.st_size)
{
    const fs::path folderPath = folderOf(path);
    if (makeIn(folder, folderPath, target, [&](std::size_t room) { return keepStart(target, room); }, fd, info))
        return;
    privateFolder_ = privateBackupFolder(true);
    if (privateFolder_) {
        // One folder serves files from many places, so the name is made from the path, not from
        // the last component alone.
        const std::string name = pathAsName(path);
        makeIn(privateFolder_.get(), privateBackupPath(), name,
               [&](std::size_t room) { return keepPathNameEnd(name, room); }, fd, info);
    }
}

bool Backup::makeIn(int folder, const fs::path& folderPath, const std::string& part,
                    const std::function<std::string(std::size_t)>& cut, int fd, const struct stat& info)
{
    TemporaryFile copy(folder, part);
    if (!copy.created())
        return false;
    // A folder's default access list would be inherited by the copy.
    if (::fremovexattr(copy.fd(), "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    // Access is narrowed before any content goes in.
    if (::fchmod(copy.fd(), 0600) != 0 || !copyAll(fd, copy.fd(), info.st_size) || ::fsync(copy.fd()) != 0)
        return false;
    // The folder's own name limit first, then shorter names for file systems
    // that take less than they say (an encrypting layer over another one).
    const std::size_t longest = longestName(folder);
    // A limit of 255 leaves 255 - 65 = 190 bytes for the file's part of the name.
    std::size_t room = longest > kMarkRoom ? longest - kMarkRoom : 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string kept = cut(room);
        std::string name = backupName(kept, kept.size() < part.size(), info.st_dev, info.st_ino, attempt);
        if (copy.keepAs(name)) {
            file_.reset(::dup(copy.fd()));  // the copy's lock stays with it
            // Only the descriptor's number is kept, so the folder must stay open until remove()
            // has run.
            folder_ = folder;
            path_ = folderPath / name;
            name_ = std::move(name);
            ::fsync(folder);  // the name outlasts a power cut before the file is overwritten
            return made();
        }
        // From 190 the next tries have 95, then 47; each also uses up an attempt number.
        if (errno == ENAMETOOLONG && room > 1)
            room /= 2;
        else if (errno != EEXIST)  // a backup an earlier save left stays
            return false;
    }
    return false;
}

bool Backup::restoreInto(int fd) const
{
    // With 100 old bytes and 150 new ones, the copy overwrites the first 100 and the truncation
    // drops the other 50.
    return copyAll(file_.get(), fd, size_) && ::ftruncate(fd, size_) == 0 && ::fsync(fd) == 0;
}

void Backup::remove()
{
    // An empty name means there is nothing to delete, so a second call does nothing.
    if (!name_.empty())
        ::unlinkat(folder_, name_.c_str(), 0);
    name_.clear();
}

}  // namespace posixfile
