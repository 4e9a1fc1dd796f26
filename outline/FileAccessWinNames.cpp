#include "outline/FileAccessWinNames.h"

#include "outline/FileAccessWinPaths.h"

#include <atomic>

namespace winfile {

namespace {

constexpr std::size_t kWholeName = 190;
constexpr std::wstring_view kBackupMarker = L".taldrin-backup-";
constexpr std::wstring_view kTemporaryMarker = L".taldrin-";
constexpr std::wstring_view kTemporaryEnding = L".tmp";

std::wstring hex(std::uint64_t value, int digits)
{
    std::wstring text(static_cast<std::size_t>(digits), L'0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = L"0123456789ABCDEF"[value & 0xF];
    return text;
}

std::wstring idText(const FileId& id) { return hex(id.volume, 8) + L"-" + hex(id.index, 16); }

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

// Reads `digits` upper-case hex digits from the front of `text`.
std::optional<std::uint64_t> takeHex(std::wstring_view& text, int digits)
{
    if (text.size() < static_cast<std::size_t>(digits))
        return std::nullopt;
    std::uint64_t value = 0;
    for (int i = 0; i < digits; ++i) {
        const wchar_t c = text[static_cast<std::size_t>(i)];
        const int digit = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'A' && c <= L'F' ? c - L'A' + 10 : -1;
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    text.remove_prefix(static_cast<std::size_t>(digits));
    return value;
}

// Reads a decimal number without leading zeros from the front of `text`.
bool takeDecimal(std::wstring_view& text)
{
    std::size_t length = 0;
    while (length < text.size() && length < 10 && text[length] >= L'0' && text[length] <= L'9')
        ++length;
    if (length == 0 || (text[0] == L'0' && length > 1))
        return false;
    text.remove_prefix(length);
    return true;
}

bool takeDash(std::wstring_view& text)
{
    if (text.empty() || text.front() != L'-')
        return false;
    text.remove_prefix(1);
    return true;
}

std::optional<FileId> takeId(std::wstring_view& text)
{
    const std::optional<std::uint64_t> volume = takeHex(text, 8);
    if (!volume || !takeDash(text))
        return std::nullopt;
    const std::optional<std::uint64_t> index = takeHex(text, 16);
    if (!index)
        return std::nullopt;
    return FileId{static_cast<std::uint32_t>(*volume), *index};
}

// Takes `part` (in any case, as the file system compares names) and then
// `marker` from the front of `name`.
bool takePartAndMarker(std::wstring_view& name, std::wstring_view part, std::wstring_view marker)
{
    if (name.size() < part.size() + marker.size() || !sameName(name.substr(0, part.size()), part) ||
        name.substr(part.size(), marker.size()) != marker)
        return false;
    name.remove_prefix(part.size() + marker.size());
    return true;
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
    std::wstring name = std::wstring(part) + std::wstring(kBackupMarker) + idText(old);
    return attempt > 0 ? name + L"-" + std::to_wstring(attempt) : name;
}

std::wstring temporaryName(std::wstring_view part, const FileId& owner)
{
    static std::atomic<unsigned> counter{0};
    return L"." + std::wstring(part) + std::wstring(kTemporaryMarker) + idText(owner) + L"-" +
           std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) +
           std::wstring(kTemporaryEnding);
}

std::optional<FileId> backupOf(std::wstring_view name, std::wstring_view part)
{
    if (!takePartAndMarker(name, part, kBackupMarker))
        return std::nullopt;
    const std::optional<FileId> id = takeId(name);
    if (!id || (!name.empty() && !(takeDash(name) && takeDecimal(name) && name.empty())))
        return std::nullopt;
    return id;
}

std::optional<FileId> temporaryOf(std::wstring_view name, std::wstring_view part)
{
    if (!name.starts_with(L".") || !name.ends_with(kTemporaryEnding))
        return std::nullopt;
    name.remove_prefix(1);
    name.remove_suffix(kTemporaryEnding.size());
    if (!takePartAndMarker(name, part, kTemporaryMarker))
        return std::nullopt;
    const std::optional<FileId> id = takeId(name);
    if (!id || !takeDash(name) || !takeDecimal(name) || !takeDash(name) || !takeDecimal(name) || !name.empty())
        return std::nullopt;
    return id;
}

}  // namespace winfile
