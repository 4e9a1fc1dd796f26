#include "outline/FileAccessPosixNames.h"

#include <unistd.h>

namespace posixfile {

namespace {

// A byte that continues a UTF-8 character: no name may be cut before it.
bool continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::size_t longestName(int folder)
{
    const long longest = ::fpathconf(folder, _PC_NAME_MAX);
    return longest > 0 && longest < 255 ? static_cast<std::size_t>(longest) : 255;
}

std::string keepStart(std::string_view name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return std::string(name);
    while (bytes > 0 && continues(name[bytes]))
        --bytes;
    return std::string(name.substr(0, bytes));
}

std::string keepEnd(std::string_view name, std::size_t bytes)
{
    if (name.size() <= bytes)
        return std::string(name);
    std::size_t from = name.size() - bytes;
    while (from < name.size() && continues(name[from]))
        ++from;
    return std::string(name.substr(from));
}

bool isStartOf(std::string_view part, std::string_view whole)
{
    return !part.empty() && whole.starts_with(part) && (part.size() == whole.size() || !continues(whole[part.size()]));
}

bool isEndOf(std::string_view part, std::string_view whole)
{
    return !part.empty() && whole.ends_with(part) && !continues(part.front());
}

std::optional<std::uint64_t> decimal(std::string_view digits)
{
    if (digits.empty() || digits.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace posixfile
