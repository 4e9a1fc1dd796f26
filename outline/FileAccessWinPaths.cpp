/*
 * Checks names and converts paths between the form users write and the prefixed form given to the
 * system. Callers run isValidFilePath first and longPath second, because the prefix turns off the
 * system's own clean-up of names. finalPathOf may then replace the result with the link's
 * destination, folderPart splits off the folder, and besidePath turns a name found there back into
 * a path the user would recognise.
 */
#include "outline/FileAccessWinPaths.h"

#include "outline/FileAccessWinCommon.h"

#include <cwctype>

namespace fs = std::filesystem;

namespace winfile {

namespace {

constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPrefix = L"\\\\?\\UNC\\";

bool isHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

bool isValidFileName(std::wstring_view name)
{
    if (name.empty() || name == L"." || name == L".." || name.size() > 255)
        return false;
    for (const wchar_t c : name)
        if (c < 32 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos)
            return false;
    if (name.back() == L'.' || name.back() == L' ')
        return false;
    // A device name stays one with an extension and with spaces before it.
    std::wstring stem(name.substr(0, name.find(L'.')));
    // "NUL .txt" gives the stem "NUL " and, once trimmed, the device name "NUL".
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (wchar_t& c : stem)
        c = static_cast<wchar_t>(std::towupper(c));
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
        stem == L"CONOUT$")
        return false;
    // Only a single digit makes a port name, so COM1 is refused and COM10 passes. Windows counts
    // superscript one, two and three as digits here.
    if (stem.size() == 4 && (stem.starts_with(L"COM") || stem.starts_with(L"LPT"))) {
        const wchar_t digit = stem[3];
        if ((digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3')
            return false;
    }
    return true;
}

bool isValidFilePath(const fs::path& path)
{
    // Only the last name is checked. A path ending in a separator has an empty one and is refused.
    return path.native().find(L'\0') == std::wstring::npos && isValidFileName(path.filename().native());
}

std::wstring longPath(const fs::path& path)
{
    const std::wstring& given = path.native();
    if (given.starts_with(kLongPrefix))
        return given;
    std::wstring full(MAX_PATH, L'\0');
    // A result of 300 units first reports 301, the buffer grows to that, and the second call
    // returns 300. The needed size can change between calls, hence a bounded number of tries.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length =
            ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            if (full.starts_with(L"\\\\.\\"))
                return full;  // a device: no file of ours
            // Device paths begin with two backslashes too, so they must be caught before this
            // test. Otherwise they would be rewritten as network shares.
            if (full.starts_with(L"\\\\"))
                return std::wstring(kLongUncPrefix) + full.substr(2);
            return std::wstring(kLongPrefix) + full;
        }
        full.resize(length);  // the needed size, with the terminating NUL
    }
    return {};
}

std::wstring finalPathOf(void* file)
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const DWORD length = ::GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                                         FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);  // the needed size, with the terminating NUL
    }
    return {};
}

std::wstring withoutLongPrefix(const std::wstring& path)
{
    // The network prefix begins with the plain one, so it is tested first. In the other order a
    // share would come out as "UNC\server\share".
    if (path.starts_with(kLongUncPrefix))
        return L"\\\\" + path.substr(kLongUncPrefix.size());
    if (path.starts_with(kLongPrefix))
        return path.substr(kLongPrefix.size());
    return path;
}

std::wstring folderPart(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring besidePath(const fs::path& path, const std::wstring& folder, const std::wstring& name)
{
    // For a bare "a.txt" the parent is empty, so the result is the bare name as well. When
    // longPath fails, its empty folder matches no real one and the resolved folder is used.
    if (sameName(folderPart(longPath(path)), folder))
        return (path.parent_path() / name).native();
    return withoutLongPrefix(folder) + name;
}

std::wstring keepStart(std::wstring_view name, std::size_t units)
{
    if (name.size() <= units)
        return std::wstring(name);
    // If the cut at 172 falls between the halves of a pair, 171 units are kept. The name is longer
    // than the cut here, so reading the unit after it stays in range.
    if (units > 0 && isHighSurrogate(name[units - 1]) && isLowSurrogate(name[units]))
        --units;
    return std::wstring(name.substr(0, units));
}

bool sameName(std::wstring_view a, std::wstring_view b)
{
    // A failed comparison returns 0, which is not CSTR_EQUAL, and so counts as different names.
    return ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

}  // namespace winfile
