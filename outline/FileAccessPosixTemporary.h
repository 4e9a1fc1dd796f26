#pragma once
// The temporary file a save writes before it takes the target's place, and
// the removal of temporaries that killed saves left behind. Internal to the
// file access code.

#include "outline/FileAccessPosixCommon.h"

#include <string>

namespace posixfile {

/// How the names of the temporaries for the file `target` begin: a dot, the
/// target's name (cut short when very long) and ".taldrin-". Whoever finds
/// one left behind can tell which file it belongs to.
std::string temporaryPrefix(const std::string& target);

/// A new file in the target's folder, locked as soon as it exists. It has no
/// name until replace() when the system can give an unnamed file a name
/// later, so that a killed save leaves nothing; otherwise it is named at
/// once, and the next save of the target removes it should the program die.
class TemporaryFile {
public:
    TemporaryFile(int folder, const std::string& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return static_cast<bool>(fd_); }
    /// Why creating failed (an errno value); 0 when it did not.
    int error() const { return error_; }
    int fd() const { return fd_.get(); }

    /// Moves the file over the target; false on failure.
    bool replace();

private:
    bool createUnnamed();
    void createNamed();
    bool giveName();

    int folder_;
    std::string target_;
    Descriptor fd_;
    std::string name_;  // empty while the file has no name
    int error_ = 0;
};

/// Removes the temporaries of `target` in `folder` that no live save holds.
/// Call only while holding the lock of the file at `target`, so that no
/// other save of that file can be under way.
void removeLeftoverTemporaries(int folder, const std::string& target);

}  // namespace posixfile
