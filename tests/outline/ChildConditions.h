#pragma once
// Conditions a forked child sets up for itself before it saves: another
// user, no /proc, a system call that fails. Each returns false when the
// system does not allow it; the child reports that and the test skips.

#include <string>
#include <sys/types.h>
#include <vector>

// Users and a group that exist only as numbers, for running saves as
// someone other than root and for files of someone else.
constexpr uid_t kSaver = 4242;
constexpr uid_t kOtherOwner = 4243;
constexpr gid_t kSaverGroup = 4242;
constexpr gid_t kSharedGroup = 4244;

/// Whether this process may run children as other users.
bool canSwitchUsers();

/// Runs the rest of the child as user `uid` with primary group `gid` and the
/// supplementary `groups`.
bool becomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {});

/// Hides /proc from the rest of the child, as in a container without it:
/// a private mount namespace with an empty file system over /proc.
bool hideProc();

/// Makes every later call of system call `number` in the child fail with `error`.
bool failSystemCall(long number, int error);

/// The report a child gives when it cannot set up its condition; the test
/// skips on it.
inline const std::string kUnsupported = "unsupported: ";
