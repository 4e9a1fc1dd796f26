#include "outline/FileAccess.h"

#include "outline/Errors.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void reset(int fd = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

[[noreturn]] void cannotCreate(const fs::path& path) { throw EFCreateError("Cannot create file " + path.string()); }
[[noreturn]] void cannotOpen(const fs::path& path) { throw EFOpenError("Cannot open file " + path.string()); }
[[noreturn]] void cannotRead(const fs::path& path) { throw EFReadError("Cannot read file " + path.string()); }
[[noreturn]] void cannotWrite(const fs::path& path) { throw EFWriteError("Cannot write file " + path.string()); }

// A NUL inside the path would silently cut it short for the system calls.
bool hasNul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

bool lockExclusively(int fd)
{
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// Follows symbolic links at the end of the path, so a save replaces the file
// a link leads to and keeps the link. Too long a chain is left for the
// system calls to refuse.
fs::path followLinks(fs::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

std::string temporaryName()
{
    static std::atomic<unsigned> counter{0};
    return ".taldrin-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

// The new content lives in a temporary file in the target's folder until it
// takes the target's place. Preferably the file has no name at all until
// then, so that nothing is left behind even if the program is killed.
class TemporaryFile {
public:
    explicit TemporaryFile(int folder) : folder_(folder)
    {
        fd_.reset(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
        if (fd_ || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
            return;
        // The file system has no unnamed files: use a named one.
        for (int attempt = 0; attempt < 100 && !fd_; ++attempt) {
            name_ = temporaryName();
            fd_.reset(::openat(folder, name_.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666));
            if (!fd_ && errno != EEXIST)
                break;
        }
        if (!fd_)
            name_.clear();
    }
    ~TemporaryFile()
    {
        if (!name_.empty())
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool created() const { return static_cast<bool>(fd_); }
    int fd() const { return fd_.get(); }

    /// Moves the file over `target` in the same folder; false on failure.
    bool replace(const std::string& target)
    {
        if (name_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
            for (int attempt = 0; attempt < 100 && name_.empty(); ++attempt) {
                std::string name = temporaryName();
                if (::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                    name_ = std::move(name);
                else if (errno != EEXIST)
                    return false;
            }
            if (name_.empty())
                return false;
        }
        if (::renameat(folder_, name_.c_str(), folder_, target.c_str()) != 0)
            return false;
        name_.clear();
        return true;
    }

private:
    int folder_;
    Descriptor fd_;
    std::string name_;  // empty while the file has no name
};

// Writes to the file and checks that each write is taken whole.
class FileSink : public BufferedSink {
public:
    FileSink(int fd, const fs::path& path) : fd_(fd), path_(path) {}

private:

    void writeAll(std::string_view bytes) override
    {
        while (!bytes.empty()) {
            const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                cannotWrite(path_);  // a full disk, a file size limit, an I/O error
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    int fd_;
    const fs::path& path_;
};

}  // namespace

ExclusiveInputFile::ExclusiveInputFile(const fs::path& path) : path_(path)
{
    if (hasNul(path))
        cannotOpen(path);
    // Non-blocking, so that opening a pipe does not wait for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || !lockExclusively(fd.get()))
        cannotOpen(path);
    handle_ = fd.release();
}

ExclusiveInputFile::~ExclusiveInputFile()
{
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

ByteBuffer ExclusiveInputFile::readAll()
{
    const int fd = static_cast<int>(handle_);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        cannotRead(path_);
    ByteBuffer bytes;
    try {
        // One byte more than the size, so that reaching the end needs no extra allocation.
        bytes.reserveMore(static_cast<std::size_t>(info.st_size) + 1);
        for (;;) {
            if (bytes.room() == 0)
                bytes.reserveMore(bytes.size() / 2 + 4096);  // the file grew meanwhile
            const ssize_t got = ::read(fd, bytes.end(), bytes.room());
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                cannotRead(path_);
            if (got == 0)
                break;
            bytes.grow(static_cast<std::size_t>(got));
        }
    } catch (const std::bad_alloc&) {
        throw EFReadError("Not enough memory to open file " + path_.string());
    } catch (const std::length_error&) {
        throw EFReadError("Not enough memory to open file " + path_.string());
    }
    return bytes;
}

void saveReplacingAtomically(const fs::path& path, const std::function<void(ByteSink&)>& produce)
{
    if (hasNul(path))
        cannotCreate(path);
    const fs::path target = followLinks(path);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..")
        cannotCreate(path);
    const fs::path folderPath = target.has_parent_path() ? target.parent_path() : fs::path(".");
    Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        cannotCreate(path);

    // The file to be replaced must be a regular file we may write, and we
    // hold it until it has been replaced.
    struct stat old {};
    Descriptor oldFile;
    const bool exists = ::fstatat(folder.get(), name.c_str(), &old, 0) == 0;
    if (!exists && errno != ENOENT)
        cannotCreate(path);
    if (exists) {
        // Root may write anything, so the missing write bits are checked too.
        if (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 ||
            ::faccessat(folder.get(), name.c_str(), W_OK, AT_EACCESS) != 0)
            cannotCreate(path);
        oldFile.reset(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
        if (!oldFile)
            oldFile.reset(::openat(folder.get(), name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
        if (!oldFile || !lockExclusively(oldFile.get()))
            cannotCreate(path);
    }

    TemporaryFile temporary(folder.get());
    if (!temporary.created() || !lockExclusively(temporary.fd()))
        cannotCreate(path);
    if (exists) {
        // Owner first: changing it may clear set-id bits that fchmod then restores.
        if (::fchown(temporary.fd(), old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; the new file stays ours.
        }
        if (::fchmod(temporary.fd(), old.st_mode & 07777) != 0)
            cannotWrite(path);
    }

    FileSink sink(temporary.fd(), path);
    produce(sink);
    sink.flush();
    if (::fsync(temporary.fd()) != 0 || !temporary.replace(name))
        cannotWrite(path);
    ::fsync(folder.get());  // makes the rename itself durable; the data is safe either way
}
