#include "outline/FileAccessPosixBackup.h"

#include "outline/FileAccessPosixNames.h"
#include "outline/FileAccessPosixTemporary.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <pwd.h>
#include <sys/xattr.h>
#include <vector>

namespace fs = std::filesystem;

namespace posixfile {

namespace {

constexpr std::string_view kMarker = ".taldrin-backup-";
// Room for the marker, an inode of 20 digits, "-" and an attempt.
constexpr std::size_t kMarkRoom = kMarker.size() + 20 + 4;
constexpr std::size_t kChunk = 1 << 20;

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The whole path of the file, "/" given as "%": the name of its backup in
// the private folder, where backups of files from many folders meet.
std::string pathAsName(const fs::path& path)
{
    std::error_code error;
    std::string name = fs::absolute(path, error).lexically_normal().string();
    std::replace(name.begin(), name.end(), '/', '%');
    return name;
}

std::string backupName(const std::string& part, ino_t inode, int attempt)
{
    std::string name = part + std::string(kMarker) + std::to_string(inode);
    return attempt > 0 ? name + "-" + std::to_string(attempt) : name;
}

// The inode a backup's name carries, with the part before the marker.
std::optional<std::uint64_t> inodeInName(std::string_view name, std::string_view& part)
{
    const std::size_t marker = name.rfind(kMarker);
    if (marker == std::string_view::npos || marker == 0)
        return std::nullopt;
    part = name.substr(0, marker);
    std::string_view rest = name.substr(marker + kMarker.size());
    const std::size_t dash = rest.find('-');
    if (dash != std::string_view::npos && !decimal(rest.substr(dash + 1)))
        return std::nullopt;
    return decimal(rest.substr(0, dash));
}

bool copyAll(int from, int to, off_t size)
{
    std::vector<char> chunk(kChunk);
    for (off_t done = 0; done < size;) {
        const ssize_t got = ::pread(from, chunk.data(), std::min<std::size_t>(kChunk, static_cast<std::size_t>(size - done)), done);
        if (got < 0 && errno == EINTR)
            continue;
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

void removeLeftoversIn(int folder, ino_t inode, const std::function<bool(std::string_view)>& belongs)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        std::string_view part;
        const std::optional<std::uint64_t> owner = inodeInName(entry->d_name, part);
        if (!owner || *owner != inode || !belongs(part))
            continue;
        Descriptor file(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held {}, byName {};
        if (!file || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode) || !lockExclusively(file.get()) ||
            ::fstatat(folder, entry->d_name, &byName, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(held, byName))
            continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

fs::path privateBackupPath()
{
    fs::path base;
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

}  // namespace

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
    Descriptor folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!folder || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid())
        return Descriptor();
    if ((info.st_mode & 077) != 0 && ::fchmod(folder.get(), 0700) != 0)
        return Descriptor();
    return folder;
}

Backup::Backup(int folder, const std::string& target, const fs::path& path, int fd, const struct stat& info)
    : size_(info.st_size)
{
    if (makeIn(folder, target, [&](std::size_t room) { return keepStart(target, room); }, fd, info))
        return;
    privateFolder_ = privateBackupFolder(true);
    if (privateFolder_) {
        const std::string name = pathAsName(path);
        makeIn(privateFolder_.get(), name, [&](std::size_t room) { return keepEnd(name, room); }, fd, info);
    }
}

bool Backup::makeIn(int folder, const std::string& target, const std::function<std::string(std::size_t)>& cut, int fd,
                    const struct stat& info)
{
    TemporaryFile copy(folder, target, 0600);
    if (!copy.created())
        return false;
    // A folder's default access list would be inherited by the copy.
    if (::fremovexattr(copy.fd(), "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    if (::fchmod(copy.fd(), 0600) != 0 || !copyAll(fd, copy.fd(), info.st_size) || ::fsync(copy.fd()) != 0)
        return false;
    // The folder's own name limit first, then shorter names for file systems
    // that take less than they say (an encrypting layer over another one).
    const std::size_t longest = longestName(folder);
    std::size_t room = longest > kMarkRoom ? longest - kMarkRoom : 1;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = backupName(cut(room), info.st_ino, attempt);
        if (copy.keepAs(name)) {
            file_.reset(::dup(copy.fd()));
            folder_ = folder;
            name_ = std::move(name);
            ::fsync(folder);  // the name outlasts a power cut before the file is overwritten
            return made();
        }
        if (errno == ENAMETOOLONG && room > 1)
            room /= 2;
        else if (errno != EEXIST)  // an earlier backup of the file stays until a save succeeds
            return false;
    }
    return false;
}

bool Backup::restoreInto(int fd) const
{
    return copyAll(file_.get(), fd, size_) && ::ftruncate(fd, size_) == 0 && ::fsync(fd) == 0;
}

void Backup::remove()
{
    if (!name_.empty())
        ::unlinkat(folder_, name_.c_str(), 0);
    name_.clear();
}

void removeLeftoverBackups(int folder, const std::string& target, const fs::path& path, ino_t inode)
{
    removeLeftoversIn(folder, inode, [&](std::string_view part) { return isStartOf(part, target); });
    if (const Descriptor privateFolder = privateBackupFolder(false)) {
        const std::string name = pathAsName(path);
        removeLeftoversIn(privateFolder.get(), inode, [&](std::string_view part) { return isEndOf(part, name); });
        // A copy killed before it was named, where the system names files only at once.
        removeLeftoverTemporaries(privateFolder.get(), name);
    }
}

}  // namespace posixfile
