#pragma once
// Paths as the file system calls get them: in the \\?\ form, which knows no
// length limit but also none of the usual clean-up, so the names are checked
// here first. Internal to the file access code.

#include <filesystem>
#include <string>
#include <string_view>

namespace winfile {

/// Whether Windows can give a file this name: no character it forbids
/// (control characters, < > : " / \ | ? *, the colon being the one that
/// would name a stream of another file), no trailing dot or space (the usual
/// calls drop them silently, the \\?\ form would keep them), no device name
/// such as CON or LPT1 (with any extension), at most 255 UTF-16 units.
bool isValidFileName(std::wstring_view name);

/// Whether `path` can name a file at all: no NUL inside (it would cut the
/// path short for the system calls) and a valid last name.
bool isValidFilePath(const std::filesystem::path& path);

/// The whole path in the \\?\ form ("\\?\C:\...", "\\?\UNC\server\..."),
/// relative parts and "." and ".." resolved as the usual calls would; a path
/// given in that form already stays as it is. Empty when it cannot be made.
std::wstring longPath(const std::filesystem::path& path);

/// The full name of the open file with every link and junction resolved, in
/// the \\?\ form; empty when the file system cannot tell.
std::wstring finalPathOf(void* file);

/// A \\?\ path as users write it ("C:\...", "\\server\...").
std::wstring withoutLongPrefix(const std::wstring& path);

/// Everything up to and including the last separator.
std::wstring folderPart(const std::wstring& path);

/// The path of `name` in the folder `folder` (in the \\?\ form, ending with
/// a separator) written as `path`, the caller's path, writes its folder:
/// for messages. Where `folder` is not the folder of `path` (a link led
/// elsewhere), the folder is written as users write it.
std::wstring besidePath(const std::filesystem::path& path, const std::wstring& folder, const std::wstring& name);

/// The first `units` UTF-16 units of `name` at most, never ending inside a
/// surrogate pair.
std::wstring keepStart(std::wstring_view name, std::size_t units);

/// Whether two names are the same for the file system, which ignores case.
bool sameName(std::wstring_view a, std::wstring_view b);

}  // namespace winfile
