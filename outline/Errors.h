#pragma once
// The failures the program reports to the user. Each carries its
// user-facing message in UTF-8; the central error handler shows what().

#include <stdexcept>
#include <string>

/// A file could not be created, opened, read or written.
class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// "Cannot create file %s"
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

/// "Cannot open file %s"
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

/// "Cannot read file %s", or "Not enough memory to open file %s" for a file
/// too large to hold.
class EFReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

/// "Cannot write file %s": a save failed after its file was created; the
/// file it was to replace is as it was.
class EFWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

/// A failed save that could not put the file's old content back either:
/// "Cannot write file %s", then that the file is damaged and where its old
/// content is (the backup, which stays).
class EFDamagedError : public EFWriteError {
public:
    EFDamagedError(const std::string& path, const std::string& backup)
        : EFWriteError("Cannot write file " + path + ". Файл повреждён; его прежнее содержимое сохранено в " +
                       backup) {}
};

/// "Invalid level (%d) for item "%s""
class ETreeViewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A list or tree cannot take another entry.
class EOutOfResources : public std::runtime_error {
public:
    explicit EOutOfResources(const std::string& message = "Unable to insert an item")
        : std::runtime_error(message) {}
};
