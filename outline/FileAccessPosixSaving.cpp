#include "outline/FileAccess.h"

#include "outline/Errors.h"
#include "outline/FileAccessPosixBackup.h"
#include "outline/FileAccessPosixCommon.h"
#include "outline/FileAccessPosixIdentity.h"
#include "outline/FileAccessPosixInPlace.h"
#include "outline/FileAccessPosixNames.h"
#include "outline/FileAccessPosixSizeSignal.h"
#include "outline/FileAccessPosixTemporary.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using posixfile::cannotCreate;
using posixfile::cannotWrite;
using posixfile::Descriptor;
using posixfile::lockUnlessHeld;

}  // namespace

void saveFileSafely(const fs::path& path, const std::function<void(ByteSink&)>& produce)
{
    const posixfile::FileSizeSignalBlock fileSizeSignal;
    if (posixfile::hasNul(path))
        cannotCreate(path);
    const fs::path target = posixfile::followLinks(path);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..")
        cannotCreate(path);
    const fs::path folderPath = posixfile::folderOf(target);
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
        if (!oldFile || !lockUnlessHeld(oldFile.get(), LOCK_EX) || ::fstat(oldFile.get(), &old) != 0 ||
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
        // The old bytes are copied to a backup first. A file another program
        // put at the name meanwhile is not written over.
        if (!oldReadWrite || !posixfile::nameLeadsTo(folder.get(), name.c_str(), old))
            cannotCreate(path);
        posixfile::writeInPlace(folder.get(), name, target, oldFile.get(), old, path, produce);
    } else {
        posixfile::FileSink sink(temporary->fd(), path);
        produce(sink);
        sink.flush();
        // A new file gets the access any new file in that folder gets, now
        // that it holds nothing but what it is to hold.
        if ((!exists && !posixfile::giveNewFileAccess(folder.get(), temporary->fd())) || ::fsync(temporary->fd()) != 0)
            cannotWrite(path);
        // A file another program put at the name meanwhile is not replaced:
        // its content is not ours to lose.
        if (!(exists ? temporary->replace(old) : temporary->placeAsNew()))
            errno == EEXIST ? cannotCreate(path) : cannotWrite(path);
        ::fsync(folder.get());  // makes the rename itself durable; the data is safe either way
    }
    // The file now at the name is ours and locked: no other save of it can
    // be under way, and any temporary of it that nobody holds is a leftover.
    // Backups a crash left stay: they may hold the only whole old content.
    posixfile::removeLeftoverTemporaries(folder.get(), name);
}
