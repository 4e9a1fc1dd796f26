#include "outline/FileAccessPosixTemporary.h"

#include "outline/FileAccessPosixNames.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace posixfile {

namespace {

constexpr std::string_view kMarker = ".taldrin-";
constexpr std::string_view kCut = "cut-";
constexpr std::string_view kSuffix = ".tmp";
// Room for the dot, the marker, the cut mark, a device and an inode of 20
// digits each with their "-", "-" and an attempt, and the suffix.
constexpr std::size_t kMarkRoom = 1 + kMarker.size() + kCut.size() + 20 + 1 + 20 + 4 + kSuffix.size();

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The room left for the target's name, tried in turn: the folder's own
// limit first, then shorter ones for file systems that take less than they
// say (an encrypting layer over another file system).
std::size_t roomForTarget(std::size_t longest, int shorterTry)
{
    const std::size_t room = longest > kMarkRoom + 1 ? longest - kMarkRoom : 1;
    return std::max<std::size_t>(room >> shorterTry, 1);
}

// What the name of a temporary of this program says: the file it belongs
// to (whole, or cut short), and the temporary's own device and inode.
struct TemporaryMark {
    std::string_view part;
    bool cut = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

std::optional<TemporaryMark> readTemporaryName(std::string_view name)
{
    if (!name.starts_with('.') || !name.ends_with(kSuffix))
        return std::nullopt;
    name.remove_suffix(kSuffix.size());
    const std::size_t marker = name.rfind(kMarker);
    if (marker == std::string_view::npos || marker < 2)
        return std::nullopt;
    TemporaryMark mark;
    mark.part = name.substr(1, marker - 1);
    std::string_view rest = name.substr(marker + kMarker.size());
    mark.cut = rest.starts_with(kCut);
    if (mark.cut)
        rest.remove_prefix(kCut.size());
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    const std::optional<std::uint64_t> device = decimal(rest.substr(0, dash));
    rest.remove_prefix(dash + 1);
    const std::size_t attemptDash = rest.find('-');
    const std::optional<std::uint64_t> inode = decimal(rest.substr(0, attemptDash));
    if (!device || !inode || (attemptDash != std::string_view::npos && !decimal(rest.substr(attemptDash + 1))))
        return std::nullopt;
    mark.device = *device;
    mark.inode = *inode;
    return mark;
}

// A name no clean-up takes for a temporary, for the moment between creating
// a named file and learning its inode.
std::string freshName(const std::string& target, std::size_t room)
{
    static std::atomic<unsigned> counter{0};
    return "." + keepStart(target, room) + ".taldrin-new-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter++) + std::string(kSuffix);
}

}  // namespace

std::string temporaryName(const std::string& target, const struct stat& own, std::size_t room, int attempt)
{
    const std::string part = keepStart(target, room);
    std::string name = "." + part + std::string(kMarker) + (part.size() < target.size() ? std::string(kCut) : "") +
                       std::to_string(own.st_dev) + "-" + std::to_string(own.st_ino);
    if (attempt > 0)
        name += "-" + std::to_string(attempt);
    return name + std::string(kSuffix);
}

TemporaryFile::TemporaryFile(int folder, const std::string& target, mode_t mode) : folder_(folder), target_(target)
{
    if (!createUnnamed(mode))
        createNamed(mode);
    error_ = fd_ ? 0 : error_;
}

TemporaryFile::~TemporaryFile()
{
    if (!name_.empty())
        ::unlinkat(folder_, name_.c_str(), 0);
}

bool TemporaryFile::createUnnamed(mode_t mode)
{
    fd_.reset(::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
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

void TemporaryFile::createNamed(mode_t mode)
{
    const std::size_t longest = longestName(folder_);
    for (int attempt = 0, shorterTry = 0; attempt < 100 && !fd_; ++attempt) {
        const std::string name = freshName(target_, roomForTarget(longest, shorterTry));
        Descriptor fd(::openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd) {
            error_ = errno;
            if (errno == ENAMETOOLONG && roomForTarget(longest, shorterTry) > 1)
                ++shorterTry;
            else if (errno != EEXIST)
                return;
            continue;
        }
        // Renamed at once to a name that carries its inode, the mark of this
        // program's own temporaries; a file is given its place only once it
        // is locked and its name leads to it.
        name_ = name;
        struct stat own {};
        if (!lockExclusively(fd.get()) || ::fstat(fd.get(), &own) != 0) {
            ::unlinkat(folder_, name_.c_str(), 0);
            name_.clear();
            continue;
        }
        fd_.reset(fd.release());
        for (int taken = 0; taken < 100; ++taken) {
            const std::string marked = temporaryName(target_, own, roomForTarget(longest, shorterTry), taken);
            if (::renameat2(folder_, name_.c_str(), folder_, marked.c_str(), RENAME_NOREPLACE) == 0) {
                name_ = marked;
                return;
            }
            if (errno != EEXIST)
                break;  // a file system without the no-replace rename keeps the first name
        }
        return;
    }
}

bool TemporaryFile::link(const std::string& name)
{
    if (::linkat(fd_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    return errno != EEXIST &&
           ::linkat(AT_FDCWD, procPath(fd_.get()).c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool TemporaryFile::giveName()
{
    struct stat own {};
    if (::fstat(fd_.get(), &own) != 0)
        return false;
    const std::size_t longest = longestName(folder_);
    for (int attempt = 0, shorterTry = 0; attempt < 100; ++attempt) {
        std::string name = temporaryName(target_, own, roomForTarget(longest, shorterTry), attempt);
        if (link(name)) {
            name_ = std::move(name);
            return true;
        }
        if (errno == ENAMETOOLONG && roomForTarget(longest, shorterTry) > 1)
            ++shorterTry;
        else if (errno != EEXIST)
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

bool TemporaryFile::keepAs(const std::string& name)
{
    if (name_.empty())
        return link(name);
    if (::renameat2(folder_, name_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE) == 0) {
        name_.clear();
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Without the no-replace rename: a second name, then the first one goes.
    if (::linkat(folder_, name_.c_str(), folder_, name.c_str(), 0) != 0)
        return false;
    ::unlinkat(folder_, name_.c_str(), 0);
    name_.clear();
    return true;
}

void removeLeftoverTemporaries(int folder, const std::string& target)
{
    forEachName(folder, [&](const char* entry) {
        // A cut name could be another file's: only whole ones are taken.
        const std::optional<TemporaryMark> mark = readTemporaryName(entry);
        if (!mark || mark->cut || mark->part != target)
            return;
        Descriptor file(::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held {}, byName {};
        // Only a file whose name carries its own device and inode is this
        // program's. A live save holds its temporary's lock from creation to
        // the end; only the lock of a dead one can be taken. The file removed
        // is the one locked: its name must still lead to it.
        if (!file || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode) || held.st_dev != mark->device ||
            held.st_ino != mark->inode || !lockExclusively(file.get()) ||
            ::fstatat(folder, entry, &byName, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(held, byName))
            return;
        ::unlinkat(folder, entry, 0);
    });
}

}  // namespace posixfile
