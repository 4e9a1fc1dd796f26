/*
 * Opens a regular file for reading, takes a shared lock through lockUnlessHeld and reads the
 * content whole into a ByteBuffer. The constructor throws unless every check passes, so readAll()
 * can count on an open descriptor, which the destructor closes.
 */
#include "outline/FileAccess.h"

#include "outline/Errors.h"
#include "outline/FileAccessPosixCommon.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void cannotOpen(const fs::path& path) { throw EFOpenError("Cannot open file " + path.string()); }
[[noreturn]] void cannotRead(const fs::path& path) { throw EFReadError("Cannot read file " + path.string()); }

}  // namespace

ExclusiveInputFile::ExclusiveInputFile(const fs::path& path) : path_(path)
{
    // c_str() would end at the NUL and open a different, shorter path.
    if (posixfile::hasNul(path))
        cannotOpen(path);
    // Non-blocking, so that opening a pipe does not wait for a writer.
    posixfile::Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || !posixfile::lockUnlessHeld(fd.get(), LOCK_SH))
        cannotOpen(path);
    // Handed over last: a constructor that throws never runs the destructor, so fd owns the
    // descriptor until here.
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
            // A read into no room would return 0 and pass for the end of the file. With 10001
            // bytes held, 5000 + 4096 = 9096 more are asked for.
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
