#include "outline/FileAccessPosixTemporary.h"

#include "outline/FileAccessPosixNames.h"
#include "outline/SaveFileNames.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace posixfile {

namespace {

// Room for the dot, the marker, the cut mark, an inode of 20 digits, "-",
// an attempt, and the ending.
constexpr std::size_t kMarkRoom = 1 + 9 + 4 + 20 + 4 + 4;
constexpr std::string_view kSuffix = ".tmp";

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The room left for the target's name, tried in turn: the folder's own
// limit first, then shorter ones for file systems that take less than they
// say (an encrypting layer over another file system).
std::size_t roomForTarget(std::size_t longest, int shorterTry)
{
    const std::size_t room = longest > kMarkRoom + 1 ? longest - kMarkRoom : 1;
    return std::max<std::size_t>(room >> shorterTry, 1);
}

// Whether `numbers`, read from a temporary's name, carry `inode`: as the
// first number, or as the second in the names of earlier versions, which
// wrote the device first (a device number may change with every mount, an
// inode number does not).
bool carriesInode(const std::vector<std::string_view>& numbers, ino_t inode)
{
    if (numbers.size() > 3)
        return false;
    for (std::size_t at = 0; at < numbers.size() && at < 2; ++at)
        if (savenames::decimal(numbers[at]) == static_cast<std::uint64_t>(inode))
            return true;
    return false;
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
    std::vector<std::string> numbers{std::to_string(own.st_ino)};
    if (attempt > 0)
        numbers.push_back(std::to_string(attempt));
    return savenames::compose<char>(savenames::Kind::temporary, part, part.size() < target.size(), numbers);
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
    fd_.reset(::openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!fd_) {
        error_ = errno;
        // Only a file system without unnamed files is worth a named try;
        // anything else (no right to create files) fails the same way there.
        return !(errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
    }
    if (!lockUnlessHeld(fd_.get(), LOCK_EX)) {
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
    const std::size_t longest = longestName(folder_);
    for (int attempt = 0, shorterTry = 0; attempt < 100 && !fd_; ++attempt) {
        const std::string name = freshName(target_, roomForTarget(longest, shorterTry));
        Descriptor fd(::openat(folder_, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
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
        if (!lockUnlessHeld(fd.get(), LOCK_EX) || ::fstat(fd.get(), &own) != 0) {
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

bool TemporaryFile::replace(const struct stat& expected)
{
    if (name_.empty() && !giveName())
        return false;
    // Another program may have replaced the file while this one was
    // written (as editors save: a new file renamed over the name); its file
    // is not ours to remove. The check and the rename are two steps; what
    // is left between them is a few system calls long.
    if (!nameLeadsTo(folder_, target_.c_str(), expected)) {
        errno = EEXIST;
        return false;
    }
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
    // Without the no-replace rename (network file systems): a second name,
    // which is never given over an existing file, then the first one goes.
    if (::linkat(folder_, name_.c_str(), folder_, name.c_str(), 0) == 0) {
        ::unlinkat(folder_, name_.c_str(), 0);
        name_.clear();
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return false;
    // Nor any second name (FAT and its kind): the name is checked to be
    // free just before the rename.
    struct stat taken {};
    if (::fstatat(folder_, name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
        errno = EEXIST;
        return false;
    }
    if (::renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0)
        return false;
    name_.clear();
    return true;
}

void removeLeftoverTemporaries(int folder, const std::string& target)
{
    forEachName(folder, [&](const char* entry) {
        // A cut name could be another file's: only whole ones are taken.
        const auto read = savenames::read<char>(savenames::Kind::temporary, entry);
        if (!read || read->cut || read->part != target)
            return;
        Descriptor file(::openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat held {};
        // Only a file whose name carries its own inode is this program's. A
        // live save holds its temporary's exclusive lock from creation to the
        // end, so only a dead one's yields a shared lock (which a descriptor
        // open for reading may take on every file system); where no lock can
        // be had, nobody can tell, and the file stays. The file removed is the
        // one looked at: its name must still lead to it.
        if (!file || ::fstat(file.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            !carriesInode(read->numbers, held.st_ino) || tryLock(file.get(), LOCK_SH) != LockResult::taken ||
            !nameLeadsTo(folder, entry, held))
            return;
        ::unlinkat(folder, entry, 0);
    });
}

}  // namespace posixfile
