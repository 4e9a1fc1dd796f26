/*
 * Passes six file calls of the program on to the system, after applying a stricter file system's
 * rules to them or noting what they do. The setters at the top change global state that the
 * __wrap_ functions read or fill: a switch, an action to run once and a list of permission bits.
 * Control goes from the caller to a __wrap_ function and on to its __real_ counterpart, unless a
 * rule refuses the call first. The state has no lock, so a test must use it from one thread.
 */
#include "tests/outline/FileSystemRules.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <utility>

namespace rules {

namespace {

bool network = false;
std::function<void()> afterFlush;
std::vector<mode_t> modes;

void see(int fd)
{
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0)
        modes.push_back(info.st_mode & 07777);
}

void seeAt(int folder, const char* name)
{
    // With no flags this follows symbolic links, so a /proc descriptor link gives the mode of the
    // file behind it.
    struct stat info {};
    if (name && name[0] != '\0' && ::fstatat(folder, name, &info, 0) == 0)
        modes.push_back(info.st_mode & 07777);
}

}  // namespace

void setNetworkRules(bool on) { network = on; }

void afterFlushing(std::function<void()> act) { afterFlush = std::move(act); }

std::vector<mode_t> takeModesSeen() { return std::exchange(modes, {}); }

}  // namespace rules

extern "C" {

int __real_flock(int fd, int operation);
int __real_fsync(int fd);
int __real_openat(int folder, const char* name, int flags, ...);
int __real_renameat(int fromFolder, const char* from, int toFolder, const char* to);
int __real_renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
int __real_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);

int __wrap_flock(int fd, int operation)
{
    if (rules::network) {
        const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
        // LOCK_UN has neither bit and passes. If fcntl fails, -1 & O_ACCMODE is 3, which matches
        // neither case, and the real flock reports the error.
        if (((operation & LOCK_EX) && access == O_RDONLY) || ((operation & LOCK_SH) && access == O_WRONLY)) {
            errno = EBADF;
            return -1;
        }
    }
    return __real_flock(fd, operation);
}

int __wrap_fsync(int fd)
{
    const int result = __real_fsync(fd);
    struct stat info {};
    // The action is taken out before it runs, so a flush made inside it does not run it again.
    // Flushing a folder leaves it waiting.
    if (rules::afterFlush && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        std::exchange(rules::afterFlush, nullptr)();
    return result;
}

int __wrap_openat(int folder, const char* name, int flags, ...)
{
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole value is compared; otherwise a plain
    // open of a folder would count as unnamed.
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    mode_t mode = 0;
    if ((flags & O_CREAT) || unnamed) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if (rules::network && unnamed) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = __real_openat(folder, name, flags, mode);
    if ((flags & O_CREAT) || unnamed)
        rules::see(fd);
    return fd;
}

int __wrap_renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    rules::seeAt(fromFolder, from);
    return __real_renameat(fromFolder, from, toFolder, to);
}

int __wrap_renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    rules::seeAt(fromFolder, from);
    return __real_renameat2(fromFolder, from, toFolder, to, flags);
}

int __wrap_linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    // An unnamed file is linked through its descriptor or /proc.
    if (flags & AT_EMPTY_PATH)
        rules::see(fromFolder);
    else
        rules::seeAt(fromFolder, from);
    return __real_linkat(fromFolder, from, toFolder, to, flags);
}

}  // extern "C"
