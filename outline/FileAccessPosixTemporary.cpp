#include "outline/FileAccessPosixTemporary.h"

#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace posixfile {

namespace {

// Leaves room in a name of at most 255 bytes for the rest of the temporary's name.
constexpr std::size_t kLongestTargetPart = 200;
constexpr std::string_view kSuffix = ".tmp";

std::string temporaryName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    return temporaryPrefix(target) + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           std::string(kSuffix);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `name` is the prefix followed by "<pid>-<n>.tmp".
bool isTemporaryOf(std::string_view name, const std::string& prefix)
{
    if (!name.starts_with(prefix) || !name.ends_with(kSuffix))
        return false;
    name.remove_prefix(prefix.size());
    name.remove_suffix(kSuffix.size());
    const std::size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (i != dash && (name[i] < '0' || name[i] > '9'))
            return false;
    return true;
}

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

std::string temporaryPrefix(const std::string& target)
{
    return "." + target.substr(0, kLongestTargetPart) + ".taldrin-";
}

TemporaryFile::TemporaryFile(int folder, const std::string& target) : folder_(folder), target_(target)
{
    if (!createUnnamed())
        createNamed();
    error_ = fd_ ? 0 : error_;
}

TemporaryFile::~TemporaryFile()
{
    if (!name_.empty())
        ::unlinkat(folder_, name_.c_str(), 0);
}

bool TemporaryFile::createUnnamed()
{
    fd_.reset(::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (!fd_) {
        error_ = errno;
        // Only a file system without unnamed files is worth a named try;
        // anything else (no right to create files) fails the same way there.
        return !(errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
    }
    if (!lockExclusively(fd_.get())) {
        error_ = errno;
        fd_.reset();
        return true;
    }
    // The name is given later through /proc (or with AT_EMPTY_PATH, which
    // older kernels grant only to privileged processes). Without /proc, as in
    // some containers, the file is named now instead, or the save could not
    // be finished.
    struct stat own {}, viaProc {};
    if (::fstat(fd_.get(), &own) == 0 && ::stat(procPath(fd_.get()).c_str(), &viaProc) == 0 && sameFile(own, viaProc))
        return true;
    fd_.reset();
    return false;
}

void TemporaryFile::createNamed()
{
    for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
        std::string name = temporaryName(target_);
        Descriptor fd(::openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd) {
            error_ = errno;
            if (errno == EEXIST)
                continue;
            return;
        }
        // Between creating and locking, another save may have taken the file
        // for a leftover and removed it: it only counts if its name still
        // leads to it once locked.
        struct stat own {}, byName {};
        if (!lockExclusively(fd.get()) || ::fstat(fd.get(), &own) != 0 ||
            ::fstatat(folder_, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(own, byName))
            continue;
        fd_.reset(fd.release());
        name_ = std::move(name);
    }
}

bool TemporaryFile::giveName()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryName(target_);
        if (::linkat(fd_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             ::linkat(AT_FDCWD, procPath(fd_.get()).c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            name_ = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool TemporaryFile::replace()
{
    if (name_.empty() && !giveName())
        return false;
    if (::renameat(folder_, name_.c_str(), folder_, target_.c_str()) != 0)
        return false;
    name_.clear();
    return true;
}

void removeLeftoverTemporaries(int folder, const std::string& target)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    const std::string prefix = temporaryPrefix(target);
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (!isTemporaryOf(name, prefix))
            continue;
        Descriptor file(::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held {}, byName {};
        // A live save holds its temporary's lock from creation to the end;
        // only the lock of a dead one can be taken. The file removed is the
        // one locked: its name must still lead to it.
        if (!file || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode) || !lockExclusively(file.get()) ||
            ::fstatat(folder, entry->d_name, &byName, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(held, byName))
            continue;
        ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

}  // namespace posixfile
