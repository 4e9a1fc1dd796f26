#pragma once
// Keeps the file size limit from ending the program during a save.
// Internal to the file access code.

#include <csignal>

namespace posixfile {

/// A write past the process's file size limit raises SIGXFSZ, whose default
/// action ends the program with the unsaved tree. While this object lives
/// the signal is blocked for the calling thread, the only one that receives
/// it for its own writes, so the write fails with EFBIG like any other; the
/// signal left pending is taken before the block is lifted.
class FileSizeSignalBlock {
public:
    FileSizeSignalBlock();
    ~FileSizeSignalBlock();
    FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
    FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;

private:
    sigset_t signal_{};
    sigset_t previous_{};
};

}  // namespace posixfile
