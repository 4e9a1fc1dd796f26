#include "outline/FileAccessPosixIdentity.h"

#include <cerrno>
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

bool copyExtendedAttributes(int oldFd, int newFd)
{
    std::string names;
    if (!readSized(names, [oldFd](char* list, std::size_t size) { return ::flistxattr(oldFd, list, size); }))
        return errno == ENOTSUP;  // a file system without them has none to keep
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name.empty())
            continue;
        if (!readSized(value, [&](char* bytes, std::size_t size) {
                return ::fgetxattr(oldFd, name.c_str(), bytes, size);
            }))
            return errno == ENODATA;  // removed meanwhile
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
    return copyExtendedAttributes(oldFd, newFd) ? IdentityCopy::kept : IdentityCopy::cannotKeep;
}

}  // namespace posixfile
