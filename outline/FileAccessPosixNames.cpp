/*
 * Cuts file names to a byte limit without splitting a UTF-8 character, writes a whole path as one
 * name, lists a folder and follows links. Each cutting function has a matching test that applies
 * the same boundary rule, so a change to one must be made in the other. No state is kept between
 * calls.
 */
#include "outline/FileAccessPosixNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace posixfile {

namespace {

// A byte that continues a UTF-8 character: no name may be cut before it.
bool continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Whether a name made by pathAsName may begin at `at`: not inside a
// character, nor inside a "%xx" (every "%" in such a name begins one).
bool pathNameMayStartAt(std::string_view name, std::size_t at)
{
    // The end of the name counts as a start, which stops the loop in keepPathNameEnd. In "%2Fa"
    // offsets 1 and 2 are refused, 3 is allowed.
    return at >= name.size() ||
           (!continues(name[at]) && (at < 1 || name[at - 1] != '%') && (at < 2 || name[at - 2] != '%'));
}

}  // namespace

std::size_t longestName(int folder)
{
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    // fpathconf gives -1 on failure or when there is no limit; both fall back to 255.
    return longest > 0 && longest < 255 ? static_cast<std::size_t>(longest) : 255;
}

std::string keepStart(std::string_view name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return std::string(name);
    // name[bytes] is the first byte dropped: if it continues a character, that character's earlier
    // bytes must go too.
    while (bytes > 0 && continues(name[bytes]))
        --bytes;
    return std::string(name.substr(0, bytes));
}

bool isStartOf(std::string_view part, std::string_view whole)
{
    return !part.empty() && whole.starts_with(part) && (part.size() == whole.size() || !continues(whole[part.size()]));
}

std::string pathAsName(const fs::path& path)
{
    std::error_code error;
    const std::string whole = fs::absolute(path, error).lexically_normal().string();
    std::string name;
    name.reserve(whole.size() + whole.size() / 4);
    for (const char c : whole) {
        if (c == '%')
            name += "%25";
        else if (c == '/')
            name += "%2F";
        else
            name += c;
    }
    return name;
}

std::string keepPathNameEnd(std::string_view name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return std::string(name);
    // Moving forward only shortens the result: "%2Fab" cut to 4 bytes starts at 1, moves to 3 and
    // gives "ab".
    std::size_t from = name.size() - bytes;
    while (!pathNameMayStartAt(name, from))
        ++from;
    return std::string(name.substr(from));
}

bool isPathNameEndOf(std::string_view part, std::string_view whole)
{
    return !part.empty() && whole.ends_with(part) && pathNameMayStartAt(whole, whole.size() - part.size());
}

void forEachName(int folder, const std::function<void(const char* name)>& visit)
{
    // A descriptor of its own: reading the folder moves its position.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    // The name lives in the directory stream's buffer, so a visitor must copy what it keeps; "."
    // and ".." are passed too.
    while (const dirent* entry = ::readdir(entries))
        visit(entry->d_name);
    ::closedir(entries);
}

fs::path followLinks(fs::path path)
{
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return path;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return path;
        // A relative target counts from the link's own folder: /a/l leading to b/f becomes /a/b/f.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

}  // namespace posixfile
