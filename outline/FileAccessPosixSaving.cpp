#include "outline/FileAccess.h"

#include "outline/Errors.h"
#include "outline/FileAccessPosixCommon.h"
#include "outline/FileAccessPosixIdentity.h"
#include "outline/FileAccessPosixInPlace.h"
#include "outline/FileAccessPosixTemporary.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using posixfile::cannotCreate;
using posixfile::cannotWrite;
using posixfile::Descriptor;
using posixfile::lockExclusively;

[[noreturn]] void cannotOpen(const fs::path& path) { throw EFOpenError("Cannot open file " + path.string()); }
[[noreturn]] void cannotRead(const fs::path& path) { throw EFReadError("Cannot read file " + path.string()); }

// A NUL inside the path would silently cut it short for the system calls.
bool hasNul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

// Follows symbolic links at the end of the path, so a save replaces the file
// a link leads to and keeps the link. Too long a chain is left for the
// system calls to refuse.
fs::path followLinks(fs::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

// A write past the process's file size limit raises SIGXFSZ, whose default
// action ends the program with the unsaved tree. While a save runs the
// signal is blocked for this thread, the only one that receives it for its
// own writes, so the write fails with EFBIG like any other; the signal left
// pending is taken before the block is lifted.
class FileSizeSignalBlock {
public:
    FileSizeSignalBlock()
    {
        ::sigemptyset(&signal_);
        ::sigaddset(&signal_, SIGXFSZ);
        ::pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
    }
    ~FileSizeSignalBlock()
    {
        if (!::sigismember(&previous_, SIGXFSZ)) {
            const timespec now{};
            while (::sigtimedwait(&signal_, nullptr, &now) == SIGXFSZ) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
    FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;

private:
    sigset_t signal_{};
    sigset_t previous_{};
};

}  // namespace

ExclusiveInputFile::ExclusiveInputFile(const fs::path& path) : path_(path)
{
    if (hasNul(path))
        cannotOpen(path);
    // Non-blocking, so that opening a pipe does not wait for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || !lockExclusively(fd.get()))
        cannotOpen(path);
    handle_ = fd.release();
}

ExclusiveInputFile::~ExclusiveInputFile()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

ByteBuffer ExclusiveInputFile::readAll()
{
    const int fd = static_cast<int>(handle_);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        cannotRead(path_);
    ByteBuffer bytes;
    try {
        // One byte more than the size, so that reaching the end needs no extra allocation.
        bytes.reserveMore(static_cast<std::size_t>(info.st_size) + 1);
        for (;;) {
            if (bytes.room() == 0)
                bytes.reserveMore(bytes.size() / 2 + 4096);  // the file grew meanwhile
            const ssize_t got = ::read(fd, bytes.end(), bytes.room());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                cannotRead(path_);
            if (got == 0)
                break;
            bytes.grow(static_cast<std::size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        throw EFReadError("Not enough memory to open file " + path_.string());
    } catch (const std::length_error&) {
        throw EFReadError("Not enough memory to open file " + path_.string());
    }
    return bytes;
}

void saveFileSafely(const fs::path& path, const std::function<void(ByteSink&)>& produce)
{
    const FileSizeSignalBlock fileSizeSignal;
    if (hasNul(path))
        cannotCreate(path);
    const fs::path target = followLinks(path);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..")
        cannotCreate(path);
    const fs::path folderPath = target.has_parent_path() ? target.parent_path() : fs::path(".");
    Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        cannotCreate(path);

    // The file to be replaced must be a regular file we may write, and we
    // hold it until the save has ended.
    struct stat old {};
    Descriptor oldFile;
    bool oldReadWrite = false;
    const bool exists = ::fstatat(folder.get(), name.c_str(), &old, 0) == 0;
    if (!exists && errno != ENOENT)
        cannotCreate(path);
    if (exists) {
        // Root may write anything, so the missing write bits are checked too.
        if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 ||
            ::faccessat(folder.get(), name.c_str(), W_OK, AT_EACCESS) != 0)
            cannotCreate(path);
        oldFile.reset(::openat(folder.get(), name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        oldReadWrite = static_cast<bool>(oldFile);
        if (!oldFile)
            oldFile.reset(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!oldFile)
            oldFile.reset(::openat(folder.get(), name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!oldFile || !lockExclusively(oldFile.get()) || ::fstat(oldFile.get(), &old) != 0 ||
            !S_ISREG(old.st_mode))
            cannotCreate(path);
        // Opened without blocking only in case something other than a file had taken its place.
        ::fcntl(oldFile.get(), F_SETFL, ::fcntl(oldFile.get(), F_GETFL) & ~O_NONBLOCK);
    }

    // Replacing the file with a new one is atomic, but the new file is
    // another file: where that would lose what the user has (the other names
    // of a file with hard links, an owner or attribute the saver cannot give
    // back, a file in a folder the saver may not create files in) the new
    // content goes into the existing file instead.
    bool inPlace = exists && old.st_nlink > 1;
    std::optional<posixfile::TemporaryFile> temporary;
    if (!inPlace) {
        temporary.emplace(folder.get(), name);
        if (!temporary->created()) {
            if (!exists || (temporary->error() != EACCES && temporary->error() != EPERM))
                cannotCreate(path);
            inPlace = true;
        }
    }
    if (!inPlace && exists) {
        switch (posixfile::copyIdentity(oldFile.get(), old, temporary->fd())) {
        case posixfile::IdentityCopy::kept:
            break;
        case posixfile::IdentityCopy::cannotKeep:
            inPlace = true;
            break;
        case posixfile::IdentityCopy::failed:
            cannotCreate(path);
        }
    }

    if (inPlace) {
        temporary.reset();
        // The old bytes are read back should the write fail.
        if (!oldReadWrite)
            cannotCreate(path);
        posixfile::writeInPlace(oldFile.get(), path, produce);
    } else {
        posixfile::FileSink sink(temporary->fd(), path);
        produce(sink);
        sink.flush();
        if (::fsync(temporary->fd()) != 0 || !temporary->replace())
            cannotWrite(path);
        ::fsync(folder.get());  // makes the rename itself durable; the data is safe either way
    }
    // The file now at the name is ours and locked: no other save of it can
    // be under way, and any temporary of it that nobody holds is a leftover.
    posixfile::removeLeftoverTemporaries(folder.get(), name);
}
