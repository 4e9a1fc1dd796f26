#pragma once
// What the Windows file tests share: a fresh folder for each test, removed
// afterwards, whatever its depth; saving, loading and a file's identity.

#include "outline/FileAccess.h"
#include "tests/outline/TestFiles.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

inline void save(const std::filesystem::path& path, const std::string& bytes)
{
    saveFileSafely(path, [&bytes](ByteSink& out) { out.write(bytes); });
}

inline std::string load(const std::filesystem::path& path)
{
    ExclusiveInputFile file(path);
    const ByteBuffer bytes = file.readAll();
    return std::string(bytes.data(), bytes.size());
}

inline std::string utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

/// `path` (absolute) in the \\?\ form, for the tests' own calls on paths too
/// long for the usual form.
inline std::wstring longForm(const std::filesystem::path& path) { return L"\\\\?\\" + path.native(); }

/// A file's identity in the form backup and temporary names carry it:
/// "<volume serial>-<file index>", upper-case hex of 8 and 16 digits.
inline std::string idText(const std::filesystem::path& path)
{
    const HANDLE file = ::CreateFileW(longForm(path).c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    if (!known)
        return "unknown";
    char text[40];
    std::snprintf(text, sizeof text, "%08lX-%08lX%08lX", info.dwVolumeSerialNumber, info.nFileIndexHigh,
                  info.nFileIndexLow);
    return text;
}

/// Another program's handle on a file, with the given access and sharing.
class OtherHandle {
public:
    OtherHandle(const std::filesystem::path& path, DWORD access, DWORD share)
        : handle_(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr)) {}
    ~OtherHandle()
    {
        if (open())
            ::CloseHandle(handle_);
    }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

class WinTestFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        dir = std::filesystem::temp_directory_path() /
              ("taldrin-fa-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++));
        removeTree(dir);
        ASSERT_TRUE(std::filesystem::create_directory(dir));
    }
    void TearDown() override { removeTree(dir); }

    // The folder's entries: a temporary or backup file left behind would show here.
    std::set<std::string> entries(const std::filesystem::path& folder) const
    {
        std::set<std::string> names;
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW((longForm(folder) + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..")
                names.insert(utf8(std::filesystem::path(name)));
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
        return names;
    }
    std::set<std::string> entries() const { return entries(dir); }

    std::filesystem::path dir;

private:
    // Removes a folder and everything in it, read-only files and paths past
    // 260 characters included.
    static void removeTree(const std::filesystem::path& folder)
    {
        const std::wstring base = longForm(folder);
        WIN32_FIND_DATAW found{};
        const HANDLE search = ::FindFirstFileW((base + L"\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring path = base + L"\\" + name;
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                    (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                    removeTree(folder / name);
                } else {
                    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                        ::RemoveDirectoryW(path.c_str());
                    else
                        ::DeleteFileW(path.c_str());
                }
            } while (::FindNextFileW(search, &found));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(base.c_str());
    }
};
