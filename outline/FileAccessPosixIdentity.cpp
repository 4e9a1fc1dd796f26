#include "outline/FileAccessPosixIdentity.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace posixfile {

namespace {

// Reads one list or value whose size is asked first; it may grow meanwhile.
template <typename Read>
bool readSized(std::string& out, Read read)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        out.resize(static_cast<std::size_t>(size));
        const ssize_t got = read(out.data(), out.size());
        if (got >= 0) {
            out.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// The names in a list as flistxattr gives it.
std::set<std::string> namesIn(const std::string& list)
{
    std::set<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        std::string name = list.c_str() + at;
        at += name.size() + 1;
        if (!name.empty())
            names.insert(std::move(name));
    }
    return names;
}

bool listAttributes(int fd, std::set<std::string>& names)
{
    std::string list;
    if (!readSized(list, [fd](char* bytes, std::size_t size) { return ::flistxattr(fd, bytes, size); }))
        return errno == ENOTSUP;  // a file system without them: none
    names = namesIn(list);
    return true;
}

// The new file gets exactly the old one's attributes: what the folder gave it
// on creation (a default access list) goes, lest the save widen access.
bool copyExtendedAttributes(int oldFd, int newFd)
{
    std::set<std::string> oldNames, newNames;
    if (!listAttributes(oldFd, oldNames) || !listAttributes(newFd, newNames))
        return false;
    for (const std::string& name : newNames)
        if (!oldNames.contains(name) && ::fremovexattr(newFd, name.c_str()) != 0 && errno != ENODATA)
            return false;
    std::string value;
    for (const std::string& name : oldNames) {
        if (!readSized(value, [&](char* bytes, std::size_t size) {
                return ::fgetxattr(oldFd, name.c_str(), bytes, size);
            })) {
            if (errno == ENODATA)
                continue;  // removed meanwhile
            return false;
        }
        if (::fsetxattr(newFd, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// The process's file mode creation mask, read without changing it where the
// system tells it.
mode_t creationMask()
{
    unsigned mask = 0;
    bool found = false;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
    }
    if (found)
        return static_cast<mode_t>(mask & 0777);
    const mode_t set = ::umask(022);  // elsewhere it is read by setting it
    ::umask(set);
    return set;
}

// A POSIX access list as the kernel keeps it in an extended attribute: a
// 4-byte version, then 8-byte entries (tag, permissions, id), little-endian.
constexpr std::size_t kAclHeader = 4;
constexpr std::size_t kAclEntry = 8;
constexpr unsigned kUserObj = 0x01, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;

unsigned tagAt(const std::string& acl, std::size_t entry)
{
    const std::size_t at = kAclHeader + entry * kAclEntry;
    return static_cast<unsigned char>(acl[at]) | static_cast<unsigned char>(acl[at + 1]) << 8;
}

// Takes out of the permissions of `entry` those not in `allowed` (rwx bits).
void limitPermissions(std::string& acl, std::size_t entry, unsigned allowed)
{
    acl[kAclHeader + entry * kAclEntry + 2] = static_cast<char>(acl[kAclHeader + entry * kAclEntry + 2] & allowed);
}

}  // namespace

bool giveNewFileAccess(int folder, int fd)
{
    constexpr mode_t kNewFile = 0666;  // what programs create a file with
    std::string inherited;
    if (!readSized(inherited, [folder](char* bytes, std::size_t size) {
            return ::fgetxattr(folder, "system.posix_acl_default", bytes, size);
        })) {
        // None (ENODATA), or a file system without access lists.
        return ::fchmod(fd, kNewFile & ~creationMask()) == 0;
    }
    // A folder's default access list takes the mask's place: the new file
    // gets the list, less what a file created with kNewFile may not have,
    // as the system gives it to any file created there.
    if (inherited.size() < kAclHeader || (inherited.size() - kAclHeader) % kAclEntry != 0)
        return false;
    const std::size_t entries = (inherited.size() - kAclHeader) / kAclEntry;
    bool hasMask = false;
    for (std::size_t entry = 0; entry < entries; ++entry)
        hasMask = hasMask || tagAt(inherited, entry) == kMask;
    for (std::size_t entry = 0; entry < entries; ++entry) {
        const unsigned tag = tagAt(inherited, entry);
        if (tag == kUserObj)
            limitPermissions(inherited, entry, (kNewFile >> 6) & 7);
        else if (tag == kMask || (tag == kGroupObj && !hasMask))
            limitPermissions(inherited, entry, (kNewFile >> 3) & 7);
        else if (tag == kOther)
            limitPermissions(inherited, entry, kNewFile & 7);
    }
    // Setting the list sets the permission bits from it.
    return ::fsetxattr(fd, "system.posix_acl_access", inherited.data(), inherited.size(), 0) == 0;
}

IdentityCopy copyIdentity(int oldFd, const struct stat& old, int newFd)
{
    struct stat now {};
    if (::fstat(newFd, &now) != 0)
        return IdentityCopy::failed;
    // Only root may give a file away, and a group only to one the saver is in.
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) && ::fchown(newFd, old.st_uid, old.st_gid) != 0)
        return IdentityCopy::cannotKeep;
    // After the owner, whose change may clear set-id bits.
    if (::fchmod(newFd, old.st_mode & 07777) != 0)
        return IdentityCopy::failed;
    if (!copyExtendedAttributes(oldFd, newFd))
        return IdentityCopy::cannotKeep;
    // Setting or removing an access list sets the group bits from its mask;
    // the old file's own list leaves the mode it had.
    struct stat done {};
    return ::fstat(newFd, &done) == 0 && (done.st_mode & 07777) == (old.st_mode & 07777) ? IdentityCopy::kept
                                                                                          : IdentityCopy::cannotKeep;
}

}  // namespace posixfile
