#pragma once
// The rules of other file systems, given to a local one for the tests that
// need them, and a moment inside a save where another process can act. The
// test program is linked with the file layer's calls of flock, openat,
// fsync, renameat, renameat2 and linkat wrapped (ld --wrap); with no rule
// set they pass through.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rules {

/// NFS's and SMB's (Linux 5.5 on): an exclusive lock needs a descriptor open
/// for writing and a shared one a descriptor open for reading (EBADF
/// otherwise), and files cannot be created unnamed (no O_TMPFILE).
void setNetworkRules(bool on);

/// Calls `act` once, right after the next flush of a file's content to disk
/// (a save's new content is then written, and not yet in the file's place).
void afterFlushing(std::function<void()> act);

/// The permission bits of every file created since the last call, each as it
/// was created and again as it was given a name (a rename or link).
std::vector<mode_t> takeModesSeen();

}  // namespace rules
