#pragma once
// File access that never loses the user's data. A file being loaded or saved
// is held exclusively: another Taldrin cannot load it or save over it
// meanwhile (advisory locks on POSIX, opening without sharing on Windows).
// A save replaces the file in one step, so a failure at any point leaves the
// earlier file whole.
// Error messages name the path exactly as passed.

#include "outline/ByteSink.h"
#include "outline/LargeBlocks.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

/// An existing regular file opened for reading and held until destruction.
class ExclusiveInputFile {
public:
    /// Throws EFOpenError "Cannot open file %s" for a missing or unreadable
    /// file, anything but a regular file, or a file another Taldrin holds.
    explicit ExclusiveInputFile(const std::filesystem::path& path);
    ~ExclusiveInputFile();
    ExclusiveInputFile(const ExclusiveInputFile&) = delete;
    ExclusiveInputFile& operator=(const ExclusiveInputFile&) = delete;

    /// Every byte of the file. Throws EFReadError when reading fails or the
    /// file does not fit in memory.
    ByteBuffer readAll();

private:
    std::filesystem::path path_;
    // The open file: a descriptor on POSIX, a HANDLE on Windows; -1 is none
    // on both (INVALID_HANDLE_VALUE on Windows).
    std::intptr_t handle_ = -1;
};

/// Writes a new file with `produce` and puts it in the place of the one at
/// `path` once it is wholly on disk, keeping the old file's permission bits.
/// A symbolic link at `path` stays; the file it leads to is replaced.
/// Throws EFCreateError "Cannot create file %s" (a missing folder, an invalid
/// name, a folder or other non-regular file in the way, no right to write, a
/// read-only file, a file another Taldrin holds) before anything is written,
/// and EFWriteError "Cannot write file %s" when writing fails; either way the
/// old file is untouched and no temporary file stays behind.
void saveReplacingAtomically(const std::filesystem::path& path,
                             const std::function<void(ByteSink&)>& produce);
