#pragma once
// What the pieces of POSIX file access share: descriptors that close
// themselves, the error messages, locks, and a sink that writes to a
// descriptor. Internal to the file access code.

#include "outline/ByteSink.h"
#include "outline/Errors.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace posixfile {

// The folder a path names its file in: a bare name lies in the current one.
inline std::filesystem::path folderOf(const std::filesystem::path& path)
{
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

/// Whether a NUL inside the path would silently cut it short for the system calls.
inline bool hasNul(const std::filesystem::path& path)
{
    return path.native().find('\0') != std::string::npos;
}

[[noreturn]] inline void cannotCreate(const std::filesystem::path& path)
{
    throw EFCreateError("Cannot create file " + path.string());
}
[[noreturn]] inline void cannotWrite(const std::filesystem::path& path)
{
    throw EFWriteError("Cannot write file " + path.string());
}

/// Whether `a` and `b` describe the same file.
inline bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

/// Whether the name `name` in `folder` (not followed if a link) still leads
/// to the file `held`.
inline bool nameLeadsTo(int folder, const char* name, const struct stat& held)
{
    struct stat now {};
    return ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, held);
}

/// What asking for a lock gave.
enum class LockResult {
    taken,
    heldByAnother,  // another process holds a lock that excludes this one
    unavailable,    // the file system gives no such lock on this descriptor
};

/// Asks, without waiting, for the advisory lock (`operation`: LOCK_SH or
/// LOCK_EX) that every Taldrin takes on a file: shared to read it, exclusive
/// to write it. Network file systems emulate these locks with byte-range
/// ones, and then refuse an exclusive lock on a descriptor not open for
/// writing (and a shared one on a descriptor not open for reading); some
/// file systems give none at all.
inline LockResult tryLock(int fd, int operation)
{
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? LockResult::heldByAnother : LockResult::unavailable;
    }
    return LockResult::taken;
}

/// Takes the lock where the file system gives it; false only when another
/// process holds the file. A file system without the lock is no reason to
/// refuse the user's file.
inline bool lockUnlessHeld(int fd, int operation) { return tryLock(fd, operation) != LockResult::heldByAnother; }

/// Writes to the descriptor at its current offset and checks that each
/// write is taken whole.
class FileSink : public BufferedSink {
public:
    FileSink(int fd, const std::filesystem::path& path) : fd_(fd), path_(path) {}

private:
    void writeAll(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                cannotWrite(path_);  // a full disk, a file size limit, an I/O error
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    int fd_;
    const std::filesystem::path& path_;
};

}  // namespace posixfile
