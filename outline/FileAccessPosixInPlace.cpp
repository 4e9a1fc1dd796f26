#include "outline/FileAccessPosixInPlace.h"

#include "outline/FileAccessPosixCommon.h"
#include "outline/LargeBlocks.h"

#include <algorithm>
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

// Puts the old bytes back after a failed write that reached `reached`:
// only the part overwritten is written again, so this needs no room and no
// file size beyond what the old file had, and the file is cut back to its old
// length should the new bytes have gone past it. There is nothing more to
// try should it fail.
void restore(int fd, const ByteBuffer& old, off_t reached)
{
    const std::size_t overwritten = std::min(old.size(), static_cast<std::size_t>(std::max<off_t>(reached, 0)));
    std::size_t done = 0;
    while (done < overwritten) {
        const ssize_t written = ::pwrite(fd, old.data() + done, overwritten - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<std::size_t>(written);
    }
    if (::ftruncate(fd, static_cast<off_t>(old.size())) == 0)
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

    // The new bytes go over the old ones from the start and the file is cut
    // to their length at the end: the result is the same as emptying it
    // first, but a failure has only the part written to put back.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        cannotCreate(path);
    try {
        FileSink sink(fd, path);
        produce(sink);
        sink.flush();
        const off_t length = ::lseek(fd, 0, SEEK_CUR);
        if (length < 0 || ::ftruncate(fd, length) != 0 || ::fsync(fd) != 0)
            cannotWrite(path);
    } catch (...) {
        restore(fd, old, ::lseek(fd, 0, SEEK_CUR));
        throw;
    }
}

}  // namespace posixfile
