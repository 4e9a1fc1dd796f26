#include "outline/FileAccessPosixInPlace.h"

#include "outline/FileAccessPosixBackup.h"
#include "outline/FileAccessPosixCommon.h"

namespace posixfile {

void writeInPlace(int folder, const std::string& name, const std::filesystem::path& target, int fd,
                  const struct stat& info, const std::filesystem::path& path,
                  const std::function<void(ByteSink&)>& produce)
{
    // Until the new content is flushed, the old one exists only in the
    // backup: a crash at any moment leaves it there whole.
    Backup backup(folder, name, target, fd, info);
    if (!backup.made() || ::lseek(fd, 0, SEEK_SET) != 0)
        cannotCreate(path);
    try {
        FileSink sink(fd, path);
        produce(sink);
        sink.flush();
        const off_t length = ::lseek(fd, 0, SEEK_CUR);
        if (length < 0 || ::ftruncate(fd, length) != 0 || ::fsync(fd) != 0)
            cannotWrite(path);
    } catch (...) {
        // After a failed flush nothing tells which of the written bytes
        // reached the disk: the whole old content goes back. Should that
        // fail too, the backup stays, the one whole copy, and the user is
        // told where it is.
        if (!backup.restoreInto(fd))
            throw EFDamagedError(path.string(), backup.path().string());
        backup.remove();
        throw;
    }
    backup.remove();
}

}  // namespace posixfile
