#pragma once
// Saving into the existing file itself, for files that replacing would
// change: more than one hard link, another owner, attributes the saver
// cannot set, a folder the saver cannot create files in. Internal to the file
// access code.

#include "outline/ByteSink.h"

#include <filesystem>
#include <functional>

namespace posixfile {

/// Writes the new content into the file open for reading and writing as
/// `fd`, which ends up holding exactly the new bytes. Its old bytes are kept
/// in memory first, so that a failed write puts them back; throws EFCreateError when they cannot be kept (before
/// anything is written) and EFWriteError when writing fails. An exception
/// from `produce` passes on, also after the old bytes are back.
void writeInPlace(int fd, const std::filesystem::path& path, const std::function<void(ByteSink&)>& produce);

}  // namespace posixfile
