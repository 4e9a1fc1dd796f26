/*
 * Answers questions about open handles and lists folders for the rest of the Windows file access
 * code. Nothing here opens or keeps a file handle: the caller passes one in and still owns it.
 * Failures come back as an empty result or false, so the caller chooses the error to throw.
 */
#include "outline/FileAccessWinCommon.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace winfile {

std::optional<FileId> fileIdOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return std::nullopt;
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x100000002.
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool isRegularFile(HANDLE file)
{
    if (::GetFileType(file) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    // A folder's handle also counts as FILE_TYPE_DISK, so the attributes must rule it out.
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

void forEachFile(const std::wstring& folder, const std::wstring& pattern,
                 const std::function<void(const std::wstring& name)>& visit)
{
    WIN32_FIND_DATAW entry{};
    const HANDLE search = ::FindFirstFileExW((folder + pattern).c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    // The search call has already filled in the first entry, so it is visited before asking for
    // the next.
    do {
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
            visit(entry.cFileName);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
}

bool setDeleteOnClose(HANDLE file, bool deleteOnClose)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteOnClose ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

std::string utf8(const std::wstring& wide)
{
    // WideCharToMultiByte fails on a length of zero, so empty text is answered here.
    if (wide.empty())
        return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr,
                          nullptr);
    return text;
}

std::string utf8(const fs::path& path) { return utf8(path.native()); }

}  // namespace winfile
