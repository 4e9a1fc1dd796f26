#include "outline/FileAccess.h"

#include "outline/Errors.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Closes a handle when it goes out of scope.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void reset(HANDLE handle = INVALID_HANDLE_VALUE)
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle_);
        handle_ = handle;
    }
    HANDLE get() const { return handle_; }
    HANDLE release()
    {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// The path as the user gave it, in UTF-8 for the message. A name with a
// lone surrogate has no UTF-8 form; it is shown with replacement characters.
std::string utf8(const fs::path& path)
{
    try {
        const std::u8string text = path.u8string();
        return std::string(reinterpret_cast<const char*>(text.data()), text.size());
    } catch (const std::exception&) {
        const std::wstring& wide = path.native();
        if (wide.empty())
            return {};
        const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                                 0, nullptr, nullptr);
        std::string text(static_cast<std::size_t>(std::max(length, 0)), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length,
                              nullptr, nullptr);
        return text;
    }
}

[[noreturn]] void cannotCreate(const fs::path& path) { throw EFCreateError("Cannot create file " + utf8(path)); }
[[noreturn]] void cannotOpen(const fs::path& path) { throw EFOpenError("Cannot open file " + utf8(path)); }
[[noreturn]] void cannotRead(const fs::path& path) { throw EFReadError("Cannot read file " + utf8(path)); }
[[noreturn]] void cannotWrite(const fs::path& path) { throw EFWriteError("Cannot write file " + utf8(path)); }

// A NUL inside the path would silently cut it short for the system calls.
bool hasNul(const fs::path& path) { return path.native().find(L'\0') != std::wstring::npos; }

// Whether the open handle is an ordinary file: not a folder, a pipe, a
// console or another device.
bool isRegularFile(HANDLE file)
{
    if (::GetFileType(file) != FILE_TYPE_DISK)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return false;
    return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

// Whether Windows can give a file this name: no reserved characters, no
// trailing dot or space (they would be dropped silently), no device name
// such as CON or LPT1 (with any extension), and not too long for a name.
bool isValidFileName(std::wstring_view name)
{
    if (name.empty() || name == L"." || name == L".." || name.size() > 255)
        return false;
    for (const wchar_t c : name)
        if (c < 32 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos)
            return false;
    if (name.back() == L'.' || name.back() == L' ')
        return false;
    std::wstring stem(name.substr(0, name.find(L'.')));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (wchar_t& c : stem)
        c = static_cast<wchar_t>(std::towupper(c));
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
        stem == L"CONOUT$")
        return false;
    if (stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT"))) {
        const wchar_t digit = stem[3];
        if ((digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3')
            return false;
    }
    return true;
}

// The full name of the open file with every link and junction resolved, in
// the \\?\ form; empty when the file system cannot tell.
std::wstring finalPath(HANDLE file)
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);  // the needed size, with the terminating NUL
    }
    return {};
}

// Temporary names begin with a dot, the name of the file they belong to (cut
// short when very long) and ".taldrin-", so that one left behind by a killed
// save can be told to be that file's.
std::wstring temporaryPrefix(const std::wstring& target)
{
    return L"." + target.substr(0, 200) + L".taldrin-";
}

std::wstring temporaryName(const std::wstring& target)
{
    static std::atomic<unsigned> counter{0};
    return temporaryPrefix(target) + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(counter++) + L".tmp";
}

// Whether `name` is the prefix followed by "<pid>-<n>.tmp".
bool isTemporaryOf(std::wstring_view name, const std::wstring& prefix)
{
    constexpr std::wstring_view kSuffix = L".tmp";
    if (!name.starts_with(prefix) || !name.ends_with(kSuffix))
        return false;
    name.remove_prefix(prefix.size());
    name.remove_suffix(kSuffix.size());
    const std::size_t dash = name.find(L'-');
    if (dash == 0 || dash == std::wstring_view::npos || dash + 1 == name.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (i != dash && (name[i] < L'0' || name[i] > L'9'))
            return false;
    return true;
}

// Removes the temporaries and backups of `target` in `folder` (empty or
// ending with a separator) that killed saves left behind. A live save holds
// its temporary open without sharing, so deleting that one fails.
void removeLeftoverTemporaries(const std::wstring& folder, const std::wstring& target)
{
    const std::wstring prefix = temporaryPrefix(target);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((folder + prefix + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && isTemporaryOf(found.cFileName, prefix))
            ::DeleteFileW((folder + found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// Marks a file opened with DELETE access to vanish when its handle closes,
// or takes the mark back.
bool setDeleteOnClose(HANDLE file, bool deleteOnClose)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = deleteOnClose ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The new content lives in a temporary file in the target's folder until it
// takes the target's place. While it is written it is marked for deletion,
// so that nothing is left behind even if the program is killed; the mark is
// taken back only just before the file is moved into place.
class TemporaryFile {
public:
    // `folder` is empty or ends with a separator; `target` is the name of
    // the file the temporary is for.
    TemporaryFile(const std::wstring& folder, const std::wstring& target)
    {
        for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
            path_ = folder + temporaryName(target);
            // No sharing: nobody else may touch the new content meanwhile.
            file_.reset(::CreateFileW(path_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file_ && ::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
        if (!file_) {
            path_.clear();
            return;
        }
        deleteOnClose_ = setDeleteOnClose(file_.get(), true);
    }
    ~TemporaryFile() { discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return static_cast<bool>(file_); }
    HANDLE handle() const { return file_.get(); }
    const std::wstring& path() const { return path_; }

    /// Takes back the deletion mark and closes the file, so that it can be
    /// moved into place; false on failure (the file is then gone).
    bool close()
    {
        if (deleteOnClose_ && !setDeleteOnClose(file_.get(), false))
            return false;
        deleteOnClose_ = false;
        file_.reset();
        return true;
    }

    /// The file has taken the target's place: nothing is left to remove.
    void moved() { path_.clear(); }

    /// Removes the file, open or closed.
    void discard()
    {
        const bool deletesItself = file_ && deleteOnClose_;
        file_.reset();
        if (!deletesItself && !path_.empty())
            ::DeleteFileW(path_.c_str());
        path_.clear();
    }

private:
    Handle file_;
    std::wstring path_;
    bool deleteOnClose_ = false;
};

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

// Everything up to and including the last separator: the folder part of a
// path, ready to have a name appended.
std::wstring folderPart(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator != std::wstring::npos)
        return path.substr(0, separator + 1);
    // "C:name" names a file in the current folder of drive C.
    if (path.size() >= 2 && path[1] == L':')
        return path.substr(0, 2);
    return {};
}

// Removes what killed saves of the file at `target` left behind, while the
// file is held without sharing, so that no other save of it can be under way.
void removeLeftovers(const std::wstring& target, const std::wstring& folder, const std::wstring& name)
{
    const Handle held(::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (held)
        removeLeftoverTemporaries(folder, name);
}

}  // namespace

ExclusiveInputFile::ExclusiveInputFile(const fs::path& path) : path_(path)
{
    if (hasNul(path))
        cannotOpen(path);
    // No sharing: the open fails while anyone else has the file open, and
    // nobody else can open it until this object lets it go.
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file || !isRegularFile(file.get()))
        cannotOpen(path);
    handle_ = reinterpret_cast<std::intptr_t>(file.release());
}

ExclusiveInputFile::~ExclusiveInputFile()
{
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
}

ByteBuffer ExclusiveInputFile::readAll()
{
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0)
        cannotRead(path_);
    ByteBuffer bytes;
    try {
        if (static_cast<unsigned long long>(size.QuadPart) >= SIZE_MAX)
            throw std::length_error("file size");
        // One byte more than the size, so that reaching the end needs no extra allocation.
        bytes.reserveMore(static_cast<std::size_t>(size.QuadPart) + 1);
        for (;;) {
            if (bytes.room() == 0)
                bytes.reserveMore(bytes.size() / 2 + 4096);  // the file grew meanwhile
            const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.room(), 1u << 30));
            DWORD got = 0;
            if (!::ReadFile(file, bytes.end(), wanted, &got, nullptr))
                cannotRead(path_);
            if (got == 0)
                break;
            bytes.grow(got);
        }
    } catch (const std::bad_alloc&) {
        throw EFReadError("Not enough memory to open file " + utf8(path_));
    } catch (const std::length_error&) {
        throw EFReadError("Not enough memory to open file " + utf8(path_));
    }
    return bytes;
}

void saveFileSafely(const fs::path& path, const std::function<void(ByteSink&)>& produce)
{
    if (hasNul(path) || !isValidFileName(path.filename().native()))
        cannotCreate(path);

    // The file to be replaced must be a regular file we may write and
    // delete. Opening it without sharing fails while anyone else has it
    // open, and keeps everyone else out until just before it is replaced.
    // A link is followed: the file it leads to is the one replaced.
    Handle oldFile(::CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION old{};
    std::wstring target;
    if (oldFile) {
        if (!isRegularFile(oldFile.get()) || !::GetFileInformationByHandle(oldFile.get(), &old) ||
            (old.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0)
            cannotCreate(path);
        target = finalPath(oldFile.get());
        if (target.empty()) {
            // Without the resolved name only a path that is no link will do.
            const DWORD attributes = ::GetFileAttributesW(path.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                cannotCreate(path);
            target = path.native();
        }
    } else {
        // Only a name that leads nowhere may become a new file. Something
        // there that cannot be opened (a folder, a file held by another
        // program or not ours to write, a link leading nowhere) is refused,
        // and so is a folder that does not exist.
        if (::GetLastError() != ERROR_FILE_NOT_FOUND ||
            ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            cannotCreate(path);
        target = path.native();
    }

    const std::wstring folder = folderPart(target);
    const std::wstring name = target.substr(folder.size());
    TemporaryFile temporary(folder, name);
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
        if (!::MoveFileExW(temporary.path().c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
            cannotWrite(path);
        temporary.moved();
        removeLeftovers(target, folder, name);
        return;
    }

    // ReplaceFileW opens the file it replaces itself, which our handle
    // without sharing would prevent, so the handle is let go right before.
    // The window is harmless: should another program open the file without
    // sharing in between, ReplaceFileW cannot open it either and the save
    // fails with the earlier file as it was; a file opened with sharing is
    // merely replaced, as it could have been before our check.
    // The earlier file is kept under a backup name until the new one is in
    // place, so that a replace failing halfway can put it back.
    const std::wstring backup = folder + temporaryName(name);
    oldFile.reset();
    if (!::ReplaceFileW(target.c_str(), temporary.path().c_str(), backup.c_str(), 0, nullptr, nullptr)) {
        if (::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
            // The earlier file went to the backup name but the new one could
            // not follow into its place: the earlier file goes back.
            ::MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        cannotWrite(path);
    }
    temporary.moved();
    ::DeleteFileW(backup.c_str());
    removeLeftovers(target, folder, name);
}
