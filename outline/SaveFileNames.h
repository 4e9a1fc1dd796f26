#pragma once
// The names of the files a save makes beside the file it saves, on every
// system: one shape, written and read here, whose numbers each system's file
// layer fills with what identifies a file there.
//
//   backup:    <part>.taldrin-backup-[cut-]<number>-<number>…
//   temporary: .<part>.taldrin-[cut-]<number>-<number>….tmp
//
// <part> stands for the file the save was for (its name, or its whole path
// made one name); "cut-" says that it was cut short to fit. A <number> is a
// run of decimal or upper-case hex digits. Since only numbers and "-" follow
// the last marker, the marker is found in one place only and a name is read
// one way: as belonging to one <part> at most.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace savenames {

enum class Kind { backup, temporary };

template <typename Char>
struct MarkedName {
    std::basic_string_view<Char> part;
    bool cut = false;
    std::vector<std::basic_string_view<Char>> numbers;  // as written, in order
};

namespace detail {

// An ASCII text in the name's own characters.
template <typename Char>
std::basic_string<Char> text(std::string_view ascii)
{
    return std::basic_string<Char>(ascii.begin(), ascii.end());
}

// The fixed pieces of a name of one kind.
template <typename Char>
struct Pieces {
    explicit Pieces(Kind kind)
        : dot(kind == Kind::temporary),
          marker(text<Char>(kind == Kind::backup ? ".taldrin-backup-" : ".taldrin-")),
          cut(text<Char>("cut-")),
          ending(text<Char>(kind == Kind::temporary ? ".tmp" : ""))
    {
    }
    bool dot;
    std::basic_string<Char> marker, cut, ending;
};

template <typename Char>
bool isDigit(Char c)
{
    return (c >= Char('0') && c <= Char('9')) || (c >= Char('A') && c <= Char('F'));
}

}  // namespace detail

/// The name of `kind` for `part`, with the numbers given (already spelled).
template <typename Char>
std::basic_string<Char> compose(Kind kind, std::basic_string_view<Char> part, bool cut,
                                const std::vector<std::basic_string<Char>>& numbers)
{
    const detail::Pieces<Char> pieces(kind);
    std::basic_string<Char> name;
    if (pieces.dot)
        name += Char('.');
    name += part;
    name += pieces.marker;
    if (cut)
        name += pieces.cut;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            name += Char('-');
        name += numbers[i];
    }
    name += pieces.ending;
    return name;
}

/// What a name of `kind` says; none for a name of another shape. The numbers
/// are not interpreted: each caller knows what it wrote.
template <typename Char>
std::optional<MarkedName<Char>> read(Kind kind, std::basic_string_view<Char> name)
{
    const detail::Pieces<Char> pieces(kind);
    if (pieces.dot && (name.empty() || name.front() != Char('.')))
        return std::nullopt;
    if (name.size() < pieces.ending.size() || name.substr(name.size() - pieces.ending.size()) != pieces.ending)
        return std::nullopt;
    name.remove_suffix(pieces.ending.size());
    const std::size_t marker = name.rfind(pieces.marker);
    const std::size_t start = pieces.dot ? 1 : 0;
    if (marker == std::basic_string_view<Char>::npos || marker <= start)
        return std::nullopt;
    MarkedName<Char> read;
    read.part = name.substr(start, marker - start);
    std::basic_string_view<Char> rest = name.substr(marker + pieces.marker.size());
    read.cut = rest.substr(0, pieces.cut.size()) == pieces.cut;
    if (read.cut)
        rest.remove_prefix(pieces.cut.size());
    for (;;) {
        std::size_t length = 0;
        while (length < rest.size() && detail::isDigit(rest[length]))
            ++length;
        if (length == 0)
            return std::nullopt;
        read.numbers.push_back(rest.substr(0, length));
        rest.remove_prefix(length);
        if (rest.empty())
            return read;
        if (rest.front() != Char('-'))
            return std::nullopt;
        rest.remove_prefix(1);
    }
}

/// The number `digits` spells in decimal, without leading zeros (so that no
/// two spellings mean one number); none for anything else.
template <typename Char>
std::optional<std::uint64_t> decimal(std::basic_string_view<Char> digits)
{
    if (digits.empty() || digits.size() > 20 || (digits.size() > 1 && digits.front() == Char('0')))
        return std::nullopt;
    std::uint64_t value = 0;
    for (const Char c : digits) {
        if (c < Char('0') || c > Char('9'))
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - Char('0'));
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

/// The number `digits` spells in exactly `width` upper-case hex digits.
template <typename Char>
std::optional<std::uint64_t> hex(std::basic_string_view<Char> digits, std::size_t width)
{
    if (digits.size() != width || width > 16)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const Char c : digits) {
        const int digit = c >= Char('0') && c <= Char('9')   ? int(c - Char('0'))
                          : c >= Char('A') && c <= Char('F') ? int(c - Char('A')) + 10
                                                             : -1;
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    return value;
}

}  // namespace savenames
