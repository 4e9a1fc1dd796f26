#include "outline/FileAccessPosixIdentity.h"

#include <cerrno>
#include <set>
#include <string>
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

}  // namespace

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
