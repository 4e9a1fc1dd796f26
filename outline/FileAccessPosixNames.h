#pragma once
// The names of the files a save makes beside the one it saves or in the
// private folder: how long they may be, how a name is cut to fit without
// splitting a character, and how a whole path becomes one name. Internal to
// the file access code.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace posixfile {

/// The longest file name the folder `folder` takes, in bytes (at most 255).
std::size_t longestName(int folder);

/// The first `bytes` bytes of `name` at most, cut before a whole UTF-8 character.
std::string keepStart(std::string_view name, std::size_t bytes);
/// Whether `part` is a non-empty start of `whole` that keepStart could have cut.
bool isStartOf(std::string_view part, std::string_view whole);

/// The file's whole path (made absolute) as one file name, for the folder
/// where files of many folders meet: "%" is written "%25" and "/" "%2F", so
/// that no name stands for two paths.
std::string pathAsName(const std::filesystem::path& path);
/// The last `bytes` bytes at most of a name made by pathAsName, cut before a
/// whole character and never inside a "%xx".
std::string keepPathNameEnd(std::string_view name, std::size_t bytes);
/// Whether `part` is a non-empty end of `whole` that keepPathNameEnd could
/// have cut.
bool isPathNameEndOf(std::string_view part, std::string_view whole);

/// Calls `visit` with the name of each entry of the open folder `folder`
/// (nothing when it cannot be read).
void forEachName(int folder, const std::function<void(const char* name)>& visit);

/// The path with symbolic links at its end followed, so that a save replaces
/// the file a link leads to and keeps the link. Too long a chain is left for
/// the system calls to refuse.
std::filesystem::path followLinks(std::filesystem::path path);

}  // namespace posixfile
