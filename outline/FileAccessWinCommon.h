#pragma once
// What the pieces of Windows file access share: handles that close
// themselves, a file's identity, and the error messages, which name the
// path exactly as the caller passed it. Internal to the file access code.

#include "outline/Errors.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace winfile {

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

/// Which file an open handle is: its volume's serial number and its index on
/// that volume, the pair Windows gives as a file's identity. A file keeps it
/// when it is renamed.
struct FileId {
    std::uint32_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId&) const = default;
};

/// The identity of the open file or folder; none when the system cannot tell.
std::optional<FileId> fileIdOf(HANDLE file);

/// Whether the open handle is an ordinary file: not a folder, a pipe, a
/// console or another device.
bool isRegularFile(HANDLE file);

/// Calls `visit` with the name of every plain file (no folder, no link) in
/// `folder` (ending in a separator) that the system's wildcard `pattern`
/// matches; the system filters the names, so a large folder costs little.
void forEachFile(const std::wstring& folder, const std::wstring& pattern,
                 const std::function<void(const std::wstring& name)>& visit);

/// Marks a file opened with DELETE access to vanish when its last handle
/// closes, or takes the mark back.
bool setDeleteOnClose(HANDLE file, bool deleteOnClose);

/// The path in UTF-8, as the caller gave it. A name with a lone surrogate
/// has no UTF-8 form; it is shown with replacement characters.
std::string utf8(const std::filesystem::path& path);
std::string utf8(const std::wstring& path);

[[noreturn]] inline void cannotCreate(const std::filesystem::path& path)
{
    throw EFCreateError("Cannot create file " + utf8(path));
}
[[noreturn]] inline void cannotOpen(const std::filesystem::path& path)
{
    throw EFOpenError("Cannot open file " + utf8(path));
}
[[noreturn]] inline void cannotRead(const std::filesystem::path& path)
{
    throw EFReadError("Cannot read file " + utf8(path));
}
[[noreturn]] inline void cannotWrite(const std::filesystem::path& path)
{
    throw EFWriteError("Cannot write file " + utf8(path));
}

}  // namespace winfile
