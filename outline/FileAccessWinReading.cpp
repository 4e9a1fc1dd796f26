// Loading a file on Windows: opened without sharing, read whole.
#include "outline/FileAccess.h"

#include "outline/FileAccessWinCommon.h"
#include "outline/FileAccessWinPaths.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace fs = std::filesystem;
using namespace winfile;

ExclusiveInputFile::ExclusiveInputFile(const fs::path& path) : path_(path)
{
    if (!isValidFilePath(path))
        cannotOpen(path);
    const std::wstring full = longPath(path);
    // No sharing: the open fails while anyone else has the file open, and
    // nobody else can open it until this object lets it go.
    Handle file(full.empty() ? INVALID_HANDLE_VALUE
                             : ::CreateFileW(full.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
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
