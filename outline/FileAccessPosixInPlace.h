#pragma once
// Saving into the existing file itself, for files that replacing would
// change: more than one hard link, another owner, attributes the saver
// cannot set, a folder the saver cannot create files in. Internal to the file
// access code.

#include "outline/ByteSink.h"

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace posixfile {

/// Writes the new content into the file open for reading and writing as
/// `fd` (status `info`), which is `name` in the folder `folder`, at `target`
/// once links are followed, and `path` as the user named it (for the error
/// messages); it ends up holding exactly the new bytes.
/// Its old content is first copied to a backup (FileAccessPosixBackup.h);
/// a failed write or flush puts the whole of it back, and the backup goes
/// once the file holds either content, flushed. Throws EFCreateError when
/// no backup can be made (before anything is written) and EFWriteError when
/// writing fails. An exception from `produce` passes on once the old content
/// is back. When it cannot be put back, EFDamagedError names the backup,
/// which stays.
void writeInPlace(int folder, const std::string& name, const std::filesystem::path& target, int fd,
                  const struct stat& info, const std::filesystem::path& path,
                  const std::function<void(ByteSink&)>& produce);

}  // namespace posixfile
