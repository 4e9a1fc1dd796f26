#include "outline/FileAccessWinNames.h"

#include "outline/FileAccessWinPaths.h"
#include "outline/SaveFileNames.h"

#include <atomic>
#include <vector>

namespace winfile {

namespace {

constexpr std::size_t kWholeName = 190;

std::wstring hex(std::uint64_t value, int digits)
{
    std::wstring text(static_cast<std::size_t>(digits), L'0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = L"0123456789ABCDEF"[value & 0xF];
    return text;
}

// 64-bit FNV-1a over the name's UTF-16 units, upper-cased the same way on
// every system.
std::uint64_t nameHash(std::wstring_view name)
{
    std::wstring upper(name);
    if (!upper.empty())
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, name.data(), static_cast<int>(name.size()),
                        upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const wchar_t unit : upper)
        for (const unsigned byte : {unsigned(unit) & 0xFF, unsigned(unit) >> 8}) {
            hash ^= byte;
            hash *= 0x100000001B3ull;
        }
    return hash;
}

// The numbers of a name read as an identity (8 and 16 hex digits) and then
// `decimals` decimal numbers; none for any other numbers, or for a name of
// another file or cut short the way the other systems cut names.
std::optional<FileId> idIn(const std::optional<savenames::MarkedName<wchar_t>>& read, std::wstring_view part,
                           std::size_t fewestDecimals, std::size_t mostDecimals)
{
    if (!read || read->cut || !sameName(read->part, part) || read->numbers.size() < 2 + fewestDecimals ||
        read->numbers.size() > 2 + mostDecimals)
        return std::nullopt;
    const std::optional<std::uint64_t> volume = savenames::hex(read->numbers[0], 8);
    const std::optional<std::uint64_t> index = savenames::hex(read->numbers[1], 16);
    if (!volume || !index)
        return std::nullopt;
    for (std::size_t at = 2; at < read->numbers.size(); ++at)
        if (!savenames::decimal(read->numbers[at]))
            return std::nullopt;
    return FileId{static_cast<std::uint32_t>(*volume), *index};
}

}  // namespace

std::wstring namePart(std::wstring_view name)
{
    if (name.size() <= kWholeName)
        return std::wstring(name);
    return keepStart(name, kWholeName - 18) + L"~" + hex(nameHash(name), 16) + L".";
}

std::wstring backupName(std::wstring_view part, const FileId& old, int attempt)
{
    std::vector<std::wstring> numbers{hex(old.volume, 8), hex(old.index, 16)};
    if (attempt > 0)
        numbers.push_back(std::to_wstring(attempt));
    return savenames::compose(savenames::Kind::backup, part, false, numbers);
}

std::wstring temporaryName(std::wstring_view part, const FileId& owner)
{
    static std::atomic<unsigned> counter{0};
    return savenames::compose(savenames::Kind::temporary, part, false,
                              {hex(owner.volume, 8), hex(owner.index, 16),
                               std::to_wstring(::GetCurrentProcessId()), std::to_wstring(counter++)});
}

std::optional<FileId> backupOf(std::wstring_view name, std::wstring_view part)
{
    const auto read = savenames::read(savenames::Kind::backup, name);
    // An attempt of 0 is never written: the first backup has none.
    if (read && read->numbers.size() == 3 && read->numbers[2] == L"0")
        return std::nullopt;
    return idIn(read, part, 0, 1);
}

std::optional<FileId> temporaryOf(std::wstring_view name, std::wstring_view part)
{
    return idIn(savenames::read(savenames::Kind::temporary, name), part, 2, 2);
}

}  // namespace winfile
