// The names of backups and temporaries on Windows: each belongs to one file
// name only, whole or cut, and is read one way only.
#include "outline/FileAccessWinNames.h"
#include "outline/FileAccessWinPaths.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

using namespace winfile;

namespace {

const FileId kId{0x1234ABCD, 0x0001000000000042};

// Whether every surrogate in `text` is one half of a pair.
bool wholeCharacters(std::wstring_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool high = text[i] >= 0xD800 && text[i] <= 0xDBFF;
        const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
        if (low)
            return false;
        if (high && (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF))
            return false;
        i += high ? 1 : 0;
    }
    return true;
}

}  // namespace

TEST(WinNames, BackupNameReadsBackToItsFileAndIdentity)
{
    EXPECT_EQ(backupName(L"a.rep", kId, 0), L"a.rep.taldrin-backup-1234ABCD-0001000000000042");
    EXPECT_EQ(backupName(L"a.rep", kId, 2), L"a.rep.taldrin-backup-1234ABCD-0001000000000042-2");
    for (const int attempt : {0, 1, 12})
        EXPECT_EQ(backupOf(backupName(L"a.rep", kId, attempt), L"a.rep"), kId) << attempt;
    // The file system ignores case, and so does the reading.
    EXPECT_EQ(backupOf(backupName(L"a.rep", kId, 0), L"A.REP"), kId);
}

TEST(WinNames, NamesOfOtherFilesAndLookalikesAreNoBackups)
{
    const std::wstring backup = backupName(L"a.rep", kId, 0);
    struct Case {
        const wchar_t* name;
        const wchar_t* part;
    };
    for (const Case& c : {
             Case{backup.c_str(), L"b.rep"},
             Case{backup.c_str(), L"a"},
             Case{backup.c_str(), L"a.rep.taldrin-backup-1234ABCD"},
             Case{L"a.rep.taldrin-backup-1234abcd-0001000000000042", L"a.rep"},   // lower-case hex
             Case{L"a.rep.taldrin-backup-1234ABC-0001000000000042", L"a.rep"},    // a digit short
             Case{L"a.rep.taldrin-backup-1234ABCD-00010000000000420", L"a.rep"},  // a digit more
             Case{L"a.rep.taldrin-backup-1234ABCD-0001000000000042-", L"a.rep"},
             Case{L"a.rep.taldrin-backup-1234ABCD-0001000000000042-01", L"a.rep"},  // a leading zero
             Case{L"a.rep.taldrin-backup-1234ABCD-0001000000000042.txt", L"a.rep"},
             Case{L"a.rep.taldrin-1234ABCD-0001000000000042-7-0.tmp", L"a.rep"},
         })
        EXPECT_EQ(backupOf(c.name, c.part), std::nullopt) << std::wstring(c.name).size() << " " << c.part;
    // A file named like a backup has backups of its own, which are its only.
    const std::wstring ofBackup = backupName(backup, FileId{1, 2}, 0);
    EXPECT_EQ(backupOf(ofBackup, backup), (FileId{1, 2}));
    EXPECT_EQ(backupOf(ofBackup, L"a.rep"), std::nullopt);
}

TEST(WinNames, TemporaryNameReadsBackToItsFileAndIdentity)
{
    const std::wstring first = temporaryName(L"a.rep", kId);
    const std::wstring second = temporaryName(L"a.rep", kId);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.starts_with(L".a.rep.taldrin-1234ABCD-0001000000000042-"));
    EXPECT_EQ(temporaryOf(first, L"a.rep"), kId);
    EXPECT_EQ(temporaryOf(first, L"A.Rep"), kId);
    EXPECT_EQ(temporaryOf(first, L"a"), std::nullopt);
    EXPECT_EQ(temporaryOf(first, L"b.rep"), std::nullopt);
    EXPECT_EQ(temporaryOf(L".a.rep.taldrin-1234ABCD-0001000000000042-1.tmp", L"a.rep"), std::nullopt);
    EXPECT_EQ(temporaryOf(L".a.rep.taldrin-1234ABCD-0001000000000042-1-0.tmp.x", L"a.rep"), std::nullopt);
    EXPECT_EQ(temporaryOf(backupName(L"a.rep", kId, 0), L"a.rep"), std::nullopt);
}

TEST(WinNames, LongNamesAreCutByWholeCharactersAndStayTheirs)
{
    // A name of 250 units whose cut point falls inside a surrogate pair.
    std::wstring name(171, L'n');
    while (name.size() < 250)
        name += L"\U0001F600";  // two units each
    const std::wstring part = namePart(name);
    EXPECT_LE(part.size(), 190u);
    EXPECT_TRUE(wholeCharacters(part));
    EXPECT_TRUE(part.ends_with(L"."));  // which no whole name does
    EXPECT_LE(temporaryName(part, FileId{0xFFFFFFFF, ~0ull}).size() + 10, 255u);
    EXPECT_LE(backupName(part, kId, 99).size(), 255u);

    // The same name in another case gives the same part; a name that begins
    // alike but differs later, another one.
    std::wstring upper = name;
    upper[0] = L'N';
    EXPECT_TRUE(sameName(namePart(upper), part));
    std::wstring other = name;
    other.back() = L'x';
    EXPECT_FALSE(sameName(namePart(other), part));
    EXPECT_EQ(backupOf(backupName(part, kId, 0), namePart(other)), std::nullopt);
    EXPECT_EQ(backupOf(backupName(part, kId, 0), part), kId);

    // Short names stay whole.
    EXPECT_EQ(namePart(L"a.rep"), L"a.rep");
    EXPECT_EQ(namePart(std::wstring(190, L'x')), std::wstring(190, L'x'));
}

TEST(WinNames, KeepStartNeverSplitsASurrogatePair)
{
    const std::wstring text = L"ab\U0001F600c";
    EXPECT_EQ(keepStart(text, 2), L"ab");
    EXPECT_EQ(keepStart(text, 3), L"ab");
    EXPECT_EQ(keepStart(text, 4), L"ab\U0001F600");
    EXPECT_EQ(keepStart(text, 10), text);
}

TEST(WinNames, ReservedAndForbiddenNames)
{
    for (const wchar_t* name : {L"CON", L"con.rep", L"Nul.txt.rep", L"com9.rep", L"LPT\u00B2", L"aux .rep",
                                L"CONIN$.rep", L"a:b.rep", L"a*b", L"a?b", L"a<b", L"a>b", L"a\"b", L"a|b",
                                L"a/b", L"a\\b", L"a\tb", L"a.", L"a ", L".", L"..", L""})
        EXPECT_FALSE(isValidFileName(name)) << std::wstring(name).size();
    for (const wchar_t* name : {L"a.rep", L"console.rep", L"com10.rep", L"lpt.rep", L"a..rep", L"a .rep",
                                L".hidden", L"\u0436\u0438\u0437\u043d\u044c.rep", L"nul_file"})
        EXPECT_TRUE(isValidFileName(name)) << std::wstring(name).size();
    EXPECT_FALSE(isValidFileName(std::wstring(256, L'x')));
    EXPECT_TRUE(isValidFileName(std::wstring(255, L'x')));
}

TEST(WinPaths, EveryPathTakesTheLongFormAndIsWrittenBackAsGiven)
{
    wchar_t current[MAX_PATH] = {};
    ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, current), 0u);
    const std::wstring here(current);
    struct Case {
        const wchar_t* given;
        std::wstring expected;
    };
    for (const Case& c : {
             Case{L"C:\\a\\b.rep", L"\\\\?\\C:\\a\\b.rep"},
             Case{L"C:/a/./x/../b.rep", L"\\\\?\\C:\\a\\b.rep"},
             Case{L"\\\\server\\share\\b.rep", L"\\\\?\\UNC\\server\\share\\b.rep"},
             Case{L"\\\\?\\C:\\a\\b.rep", L"\\\\?\\C:\\a\\b.rep"},
             Case{L"b.rep", L"\\\\?\\" + here + (here.ends_with(L"\\") ? L"" : L"\\") + L"b.rep"},
         }) {
        EXPECT_EQ(longPath(c.given), c.expected) << std::wstring(c.given).size();
        EXPECT_EQ(withoutLongPrefix(c.expected), c.expected.starts_with(L"\\\\?\\UNC\\")
                                                     ? L"\\\\" + c.expected.substr(8)
                                                     : c.expected.substr(4));
    }
    // A backup beside the file is written the way the file was given; one
    // in another folder (a link's target) without the long form's prefix.
    EXPECT_EQ(besidePath(L"C:/a/b.rep", L"\\\\?\\C:\\a\\", L"b.rep.x"), L"C:/a\\b.rep.x");
    EXPECT_EQ(besidePath(L"C:/a/b.rep", L"\\\\?\\C:\\real\\", L"b.rep.x"), L"C:\\real\\b.rep.x");
    EXPECT_EQ(besidePath(L"C:\\a\\b.rep", L"\\\\?\\UNC\\s\\h\\", L"b.rep.x"), L"\\\\s\\h\\b.rep.x");
}
