#include "outline/FileAccessPosixInPlace.h"

#include "outline/FileAccessPosixCommon.h"
#include "outline/LargeBlocks.h"

#include <new>
#include <stdexcept>
#include <sys/stat.h>

namespace posixfile {

namespace {

bool readWhole(int fd, ByteBuffer& bytes)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    bytes.reserveMore(static_cast<std::size_t>(info.st_size) + 1);
    for (;;) {
        if (bytes.room() == 0)
            bytes.reserveMore(bytes.size() / 2 + 4096);
        const ssize_t got = ::pread(fd, bytes.end(), bytes.room(), static_cast<off_t>(bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.grow(static_cast<std::size_t>(got));
    }
}

// Puts the old bytes back after a failed write. Their room was theirs a
// moment ago, so this normally succeeds; there is nothing more to try if not.
void restore(int fd, const ByteBuffer& old)
{
    if (::ftruncate(fd, 0) != 0)
        return;
    std::size_t done = 0;
    while (done < old.size()) {
        const ssize_t written = ::pwrite(fd, old.data() + done, old.size() - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
    ::fsync(fd);
}

}  // namespace

void writeInPlace(int fd, const std::filesystem::path& path, const std::function<void(ByteSink&)>& produce)
{
    ByteBuffer old;
    try {
        if (!readWhole(fd, old))
            cannotCreate(path);
    } catch (const std::bad_alloc&) {
        cannotCreate(path);
    } catch (const std::length_error&) {
        cannotCreate(path);
    }

    try {
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
            cannotWrite(path);
        FileSink sink(fd, path);
        produce(sink);
        sink.flush();
        if (::fsync(fd) != 0)
            cannotWrite(path);
    } catch (...) {
        restore(fd, old);
        throw;
    }
}

}  // namespace posixfile
