/*
 * Puts the calling process under conditions that a save may meet, using user switching, a mount
 * namespace and a seccomp filter. The functions change the process for good, so they belong in a
 * forked child, before the work under test. Each reports failure by its result and leaves any
 * steps already taken in place.
 */
#include "tests/outline/ChildConditions.h"

#include <cstddef>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

bool canSwitchUsers() { return ::geteuid() == 0; }

bool becomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups)
{
    // The order matters: once setuid has given up root, the groups can no longer be changed.
    return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
}

bool hideProc()
{
    // Without root, a user namespace of its own gives the child the right to mount.
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    // Mounts are made private first, so that the empty file system does not spread to the parent's
    // namespace. The last check proves that /proc is really covered.
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0 && ::access("/proc/self", F_OK) != 0;
}

bool failSystemCall(long number, int error)
{
#if !defined(__x86_64__)
    (void)number;
    (void)error;
    return false;  // the filter below checks for this architecture's call numbers
#else
    // Jumps count the instructions to skip. A foreign architecture reaches the first ALLOW;
    // otherwise the call number is loaded, a match falls through to the ERRNO result, and any
    // other number skips it to the last ALLOW.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without root the kernel accepts a filter only after no_new_privs is set.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#endif
}
