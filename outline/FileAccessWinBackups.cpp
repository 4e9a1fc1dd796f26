// Finding the backups that interrupted saves left on Windows: beside the
// file, named after it (FileAccessWinNames.h), each still the file it was
// when the save moved it aside.
#include "outline/FileAccess.h"

#include "outline/FileAccessWinCommon.h"
#include "outline/FileAccessWinNames.h"
#include "outline/FileAccessWinPaths.h"

#include <algorithm>
#include <tuple>

namespace fs = std::filesystem;
using namespace winfile;

namespace {

// Whether the file system keeps a file's index when the file is renamed.
// FAT gives an index made from where the name stands in its folder, so
// there only the volume can be checked.
bool keepsFileIndex(HANDLE file)
{
    wchar_t system[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationByHandleW(file, nullptr, 0, nullptr, nullptr, nullptr, system, MAX_PATH + 1))
        return true;
    const std::wstring_view name(system);
    return !name.starts_with(L"FAT") && name != L"exFAT";
}

struct Found {
    FILETIME written;
    std::wstring name;
};

bool earlier(const Found& a, const Found& b)
{
    const auto key = [](const Found& f) {
        return std::tie(f.written.dwHighDateTime, f.written.dwLowDateTime, f.name);
    };
    return key(a) < key(b);
}

// Whether the file `name` in `folder` is a backup carrying the identity
// `id`, and not one a live save holds: ReplaceFileW holds the old file with
// write or delete access while it moves it, which this open does not share.
std::optional<FILETIME> backupWritten(const std::wstring& folder, const std::wstring& name, const FileId& id)
{
    const Handle file(::CreateFileW((folder + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !isRegularFile(file.get()) || !::GetFileInformationByHandle(file.get(), &info))
        return std::nullopt;
    const std::optional<FileId> actual = fileIdOf(file.get());
    if (!actual || actual->volume != id.volume || (keepsFileIndex(file.get()) && actual->index != id.index))
        return std::nullopt;
    return info.ftLastWriteTime;
}

}  // namespace

std::vector<fs::path> interruptedSaveBackups(const fs::path& path)
{
    if (!isValidFilePath(path))
        return {};
    std::wstring target = longPath(path);
    if (target.empty())
        return {};
    // A link leads to the file whose backups these are; a missing file (a
    // save killed between ReplaceFileW's two renames) has them all the same.
    const Handle file(::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    0, nullptr));
    if (file) {
        if (std::wstring resolved = finalPathOf(file.get()); !resolved.empty())
            target = std::move(resolved);
    }
    const std::wstring folder = folderPart(target);
    const std::wstring part = namePart(target.substr(folder.size()));

    std::vector<Found> found;
    // Each name the pattern lets through is read in full by backupOf.
    forEachFile(folder, L"*.taldrin-backup-*", [&](const std::wstring& name) {
        if (const std::optional<FileId> id = backupOf(name, part))
            if (const std::optional<FILETIME> written = backupWritten(folder, name, *id))
                found.push_back({*written, name});
    });

    // The earliest content first: ReplaceFileW keeps the old file's times.
    std::sort(found.begin(), found.end(), earlier);
    std::vector<fs::path> backups;
    for (const Found& backup : found)
        backups.emplace_back(besidePath(path, folder, backup.name));
    return backups;
}
