#pragma once
// The file a save writes its new content into before it takes the old
// file's place. Internal to the file access code.

#include "outline/FileAccessWinCommon.h"

#include <initializer_list>
#include <string>

namespace winfile {

/// A temporary file in the saved file's folder, named after that file
/// (FileAccessWinNames.h). While it is written it is marked for deletion,
/// so that nothing is left behind even if the program is killed; the mark
/// is taken back only just before the file is moved into place.
class TemporaryFile {
public:
    /// `folder` ends with a separator; `part` stands for the saved file's
    /// name, `owner` is the identity of the file replaced or of the folder.
    TemporaryFile(const std::wstring& folder, const std::wstring& part, const FileId& owner);
    ~TemporaryFile() { discard(); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return static_cast<bool>(file_); }
    HANDLE handle() const { return file_.get(); }
    const std::wstring& path() const { return path_; }

    /// Takes back the deletion mark and closes the file, so that it can be
    /// moved into place; false on failure (the file is then gone).
    bool close();

    /// The file has taken the target's place: nothing is left to remove.
    void moved() { path_.clear(); }

    /// Removes the file, open or closed.
    void discard();

private:
    Handle file_;
    std::wstring path_;
    bool deleteOnClose_ = false;
};

/// Removes the temporaries that killed saves of the file `part` stands for
/// left in `folder`, those carrying one of the identities `owners`, and no
/// other file's. A live save holds its temporary open without sharing, so
/// deleting that one fails.
void removeLeftoverTemporaries(const std::wstring& folder, const std::wstring& part,
                               std::initializer_list<FileId> owners);

}  // namespace winfile
