// Saving a file on Windows: the new content is written to a temporary file
// beside the old one, flushed, and put in its place by ReplaceFileW, which
// keeps the old file's attributes, access list and streams. The old file
// waits under a backup name until the new one is in place.
#include "outline/FileAccess.h"

#include "outline/FileAccessWinCommon.h"
#include "outline/FileAccessWinNames.h"
#include "outline/FileAccessWinPaths.h"
#include "outline/FileAccessWinReplace.h"
#include "outline/FileAccessWinTemporary.h"

#include <algorithm>
#include <string_view>

namespace fs = std::filesystem;
using namespace winfile;

namespace {

// Writes to the file and checks that each write is taken whole.
class FileSink : public BufferedSink {
public:
    FileSink(HANDLE file, const fs::path& path) : file_(file), path_(path) {}

private:
    static constexpr std::size_t kLargestWrite = 1u << 30;  // WriteFile counts in 32 bits

    void writeAll(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min(bytes.size(), kLargestWrite));
            DWORD written = 0;
            if (!::WriteFile(file_, bytes.data(), chunk, &written, nullptr) || written == 0)
                cannotWrite(path_);  // a full disk, a quota, an I/O error
            bytes.remove_prefix(written);
        }
    }

    HANDLE file_;
    const fs::path& path_;
};

// Gives the new file the attributes and creation time of the one it is to
// replace. ReplaceFileW carries them over as well, but not on every system
// (not on Wine, for one).
bool copyAttributes(const BY_HANDLE_FILE_INFORMATION& old, HANDLE file)
{
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO basic{};  // times left at zero stay as they are
    basic.CreationTime.LowPart = old.ftCreationTime.dwLowDateTime;
    basic.CreationTime.HighPart = static_cast<LONG>(old.ftCreationTime.dwHighDateTime);
    const DWORD kept = old.dwFileAttributes & kKept;
    basic.FileAttributes = kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

std::optional<FileId> folderId(const std::wstring& folder)
{
    const Handle handle(::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle ? fileIdOf(handle.get()) : std::nullopt;
}

bool isMissing(const std::wstring& path)
{
    return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

// A name for the backup that no file has: an earlier backup of the file,
// which a crash left, stays as it is.
std::wstring freeBackupName(const std::wstring& folder, const std::wstring& part, const FileId& old)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring name = backupName(part, old, attempt);
        if (isMissing(folder + name))
            return name;
    }
    return {};
}

// The identity of the file at `path`, opened as little as possible.
std::optional<FileId> idAt(const std::wstring& path)
{
    const Handle file(::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return file ? fileIdOf(file.get()) : std::nullopt;
}

// Removes the backup this save made, once the new file is in place: the
// file under that name only if it is still the old file.
void removeOwnBackup(const std::wstring& backup, const FileId& old)
{
    const Handle file(::CreateFileW(backup.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file && fileIdOf(file.get()) == old)
        setDeleteOnClose(file.get(), true);
}

}  // namespace

void saveFileSafely(const fs::path& path, const std::function<void(ByteSink&)>& produce)
{
    // The name is looked at before the path takes the \\?\ form, in which
    // Windows would make a file of any name, CON and "a." among them.
    if (!isValidFilePath(path))
        cannotCreate(path);
    const std::wstring full = longPath(path);
    if (full.empty())
        cannotCreate(path);

    // The file to be replaced must be a regular file we may write and
    // delete. Opening it without sharing fails while anyone else has it
    // open, and keeps everyone else out until just before it is replaced.
    // A link is followed: the file it leads to is the one replaced.
    Handle oldFile(::CreateFileW(full.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION old{};
    std::optional<FileId> oldId;
    std::wstring target;
    if (oldFile) {
        if (!isRegularFile(oldFile.get()) || !::GetFileInformationByHandle(oldFile.get(), &old) ||
            (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            cannotCreate(path);
        oldId = fileIdOf(oldFile.get());
        target = finalPathOf(oldFile.get());
        if (target.empty()) {
            // Without the resolved name only a path that is no link will do.
            const DWORD attributes = ::GetFileAttributesW(full.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                cannotCreate(path);
            target = full;
        }
    } else {
        // Only a name that leads nowhere may become a new file. Something
        // there that cannot be opened (a folder, a file held by another
        // program or not ours to write, a link leading nowhere) is refused,
        // and so is a folder that does not exist.
        if (::GetLastError() != ERROR_FILE_NOT_FOUND || ::GetFileAttributesW(full.c_str()) != INVALID_FILE_ATTRIBUTES)
            cannotCreate(path);
        target = full;
    }

    const std::wstring folder = folderPart(target);
    const std::wstring part = namePart(target.substr(folder.size()));
    const std::optional<FileId> folderIdentity = folderId(folder);
    if (!folderIdentity || (oldFile && !oldId))
        cannotCreate(path);
    std::wstring backup;
    if (oldFile) {
        // While the file is held no other save of it can be under way: what
        // killed saves of it left is removed now (named after the old file
        // by earlier versions).
        removeLeftoverTemporaries(folder, part, {*oldId, *folderIdentity});
        backup = freeBackupName(folder, part, *oldId);
        if (backup.empty())
            cannotCreate(path);
    }

    // Named after the folder, which is the same before and after the file is
    // replaced: a temporary left by a save killed inside ReplaceFileW, when
    // the old file is already under its backup name, is found by the next
    // save of the name, which makes a new file.
    TemporaryFile temporary(folder, part, *folderIdentity);
    if (!temporary.created())
        cannotCreate(path);
    if (oldFile && !copyAttributes(old, temporary.handle()))
        cannotCreate(path);

    FileSink sink(temporary.handle(), path);
    produce(sink);
    sink.flush();
    if (!::FlushFileBuffers(temporary.handle()) || !temporary.close())
        cannotWrite(path);

    if (!oldFile) {
        // A file that appeared meanwhile is someone else's: it is not replaced.
        if (!::MoveFileExW(temporary.path().c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
                cannotCreate(path);
            cannotWrite(path);
        }
        temporary.moved();
        const Handle held(::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (held)
            removeLeftoverTemporaries(folder, part, {*folderIdentity});
        return;
    }

    // ReplaceFileW opens the file it replaces itself, which our handle
    // without sharing would prevent, so the handle is let go right before.
    // The window is harmless: should another program open the file without
    // sharing in between, ReplaceFileW cannot open it either and the save
    // fails with the earlier file as it was; a file opened with sharing is
    // merely replaced, as it could have been before our check.
    // ReplaceFileW renames the old file to the backup name and then the new
    // one to the file's name: killed in between, the backup is the only old
    // copy, and interruptedSaveBackups() finds it.
    const std::wstring backupPath = folder + backup;
    oldFile.reset();
    if (!taldrin_replace_file(target.c_str(), temporary.path().c_str(), backupPath.c_str())) {
        if (::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 || (isMissing(target) && idAt(backupPath) == oldId)) {
            // The old file went to the backup name but the new one could not
            // follow into its place: the old file goes back. Should that
            // fail too, the backup is all there is of it, and stays.
            if (!::MoveFileExW(backupPath.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
                throw EFDamagedError(utf8(path), utf8(besidePath(path, folder, backup)));
        }
        cannotWrite(path);
    }
    temporary.moved();
    removeOwnBackup(backupPath, *oldId);
}
