#pragma once
// What a file is beyond its bytes, carried from the file a save replaces to
// the new one. Internal to the file access code.

#include <sys/stat.h>

namespace posixfile {

enum class IdentityCopy {
    kept,      // the new file has the old one's owner, group, permissions and extended attributes
    cannotKeep,  // some of it cannot be given (another owner, an attribute the saver may not set)
    failed,    // the permissions could not be set
};

/// Gives the new file `newFd` the owner and group, permission bits and
/// extended attributes (access lists among them) of the old file `oldFd`,
/// whose status is `old`, and takes from it any attribute the old file
/// lacks (such as an access list inherited from the folder). cannotKeep when
/// the new file cannot be made to match: it must not take the old one's place.
IdentityCopy copyIdentity(int oldFd, const struct stat& old, int newFd);

/// Gives the file `fd`, created private in the folder `folder` and about to
/// become a new file there, the access any program's new file gets in that
/// folder: the folder's default access list, or read and write for all less
/// the process's creation mask. False when that cannot be set.
bool giveNewFileAccess(int folder, int fd);

}  // namespace posixfile
