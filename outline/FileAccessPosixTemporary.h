#pragma once
// The temporary file a save writes before it takes the target's place (or,
// for a backup, a name of its own), and the removal of temporaries that
// killed saves left behind. Internal to the file access code.

#include "outline/FileAccessPosixCommon.h"

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace posixfile {

/// The name a temporary with status `own` gets for the file `target`: a
/// dot, the target's name, ".taldrin-", its own device and inode and ".tmp",
/// as in ".a.rep.taldrin-2049-1234.tmp". A target's name too long to fit is
/// cut short by whole characters to `room` bytes and marked so
/// (".taldrin-cut-"). Whoever finds one left behind can tell which file it
/// belongs to; the device and inode in the name mark it as one this program
/// made. `attempt` > 0 is added should the name be taken.
std::string temporaryName(const std::string& target, const struct stat& own, std::size_t room, int attempt = 0);

/// A new file in `folder`, locked as soon as it exists. It has no name until
/// it is given one when the system can name an unnamed file later, so that
/// a killed save leaves nothing; otherwise it is named at once (after the
/// file `target`), and the next save of the target removes it should the
/// program die.
class TemporaryFile {
public:
    /// Created readable and writable by its owner only, whatever it will
    /// become: nobody else reads the new content before it is the file.
    TemporaryFile(int folder, const std::string& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return static_cast<bool>(fd_); }
    /// Why creating failed (an errno value); 0 when it did not.
    int error() const { return error_; }
    int fd() const { return fd_.get(); }

    /// Moves the file over the target, which must still be the file
    /// `expected` (its device and inode): a file another program has put at
    /// the name meanwhile is not replaced. False on failure, with errno
    /// EEXIST in that case.
    bool replace(const struct stat& expected);
    /// Gives the file the target's name, which must still be free: false,
    /// with errno EEXIST, when a file has appeared there meanwhile.
    bool placeAsNew() { return keepAs(target_); }
    /// Gives the file the name `name` in its folder, which it keeps; false
    /// with errno EEXIST when the name is taken, or on another failure.
    bool keepAs(const std::string& name);

private:
    bool createUnnamed();
    void createNamed();
    bool giveName();
    bool link(const std::string& name);

    int folder_;
    std::string target_;
    Descriptor fd_;
    std::string name_;  // empty while the file has no name
    int error_ = 0;
};

/// Removes the temporaries of `target` in `folder` that no live save holds.
/// Call only while holding the lock of the file at `target`, so that no
/// other save of that file can be under way. A file merely named like one
/// stays (only the device and inode in the name tell this program's own),
/// and so do temporaries whose name was cut short, which could be another
/// file's.
void removeLeftoverTemporaries(int folder, const std::string& target);

}  // namespace posixfile
