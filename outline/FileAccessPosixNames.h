#pragma once
// The names of the files a save makes beside the one it saves: how long they
// may be, and how a name is cut to fit without splitting a character.
// Internal to the file access code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace posixfile {

/// The longest file name the folder `folder` takes, in bytes (at most 255).
std::size_t longestName(int folder);

/// The first `bytes` bytes of `name` at most, cut before a whole UTF-8 character.
std::string keepStart(std::string_view name, std::size_t bytes);
/// The last `bytes` bytes of `name` at most, cut before a whole UTF-8 character.
std::string keepEnd(std::string_view name, std::size_t bytes);

/// Whether `part` is a non-empty start (or end) of `whole` that keepStart
/// (or keepEnd) could have cut.
bool isStartOf(std::string_view part, std::string_view whole);
bool isEndOf(std::string_view part, std::string_view whole);

/// The number that `digits` spells in decimal; none for anything else.
std::optional<std::uint64_t> decimal(std::string_view digits);

}  // namespace posixfile
