// Saves cut short inside ReplaceFileW on Windows: the old file, moved to
// its backup name, is found when the file is opened and kept by later
// saves; long names and paths past 260 characters save, open and find
// their backups like short ones.
#include "outline/FileAccess.h"

#include "outline/Errors.h"
#include "outline/FileAccessWinNames.h"
#include "tests/outline/WinTestFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kOldBytes = "old content\r\n\tthat a killed save must keep\r\n";
const std::string kNewBytes = "new content\r\n";

std::string backupNameOf(const fs::path& file, const std::string& suffix = "")
{
    return utf8(file.filename()) + ".taldrin-backup-" + idText(file) + suffix;
}

// Where a save killed inside ReplaceFileW leaves the file: moved aside to
// its backup name, and with `newBytes` the new file already in its place.
fs::path killedInsideReplace(const fs::path& file, const std::string* newBytes)
{
    const fs::path backup = file.parent_path() / fs::path(std::u8string(
                                                     reinterpret_cast<const char8_t*>(backupNameOf(file).c_str())));
    EXPECT_TRUE(::MoveFileW(longForm(file).c_str(), longForm(backup).c_str()));
    if (newBytes)
        writeFile(file, *newBytes);
    return backup;
}

// Sets a file's last write time to `seconds` past a fixed day.
void setWritten(const fs::path& file, int seconds)
{
    const HANDLE handle = ::CreateFileW(longForm(file).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ULARGE_INTEGER time{};
    time.QuadPart = 133'000'000'000'000'000ull + static_cast<unsigned long long>(seconds) * 10'000'000ull;
    const FILETIME written{time.LowPart, time.HighPart};
    EXPECT_TRUE(::SetFileTime(handle, nullptr, nullptr, &written));
    ::CloseHandle(handle);
}

class WinBackup : public WinTestFolder {};

}  // namespace

TEST_F(WinBackup, KilledBetweenTheRenamesTheBackupIsFoundAndKeptBySaves)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    const fs::path backup = killedInsideReplace(file, nullptr);
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{backup});
    EXPECT_THROW(load(file), EFOpenError);

    // Saving the file anew keeps the old content where it is.
    save(file, kNewBytes);
    EXPECT_EQ(load(file), kNewBytes);
    EXPECT_EQ(readFile(backup), kOldBytes);
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{backup});
    save(file, kNewBytes + kNewBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", utf8(backup.filename())}));
    // Any case of the name finds it.
    EXPECT_EQ(interruptedSaveBackups(dir / "A.REP"), std::vector<fs::path>{dir / utf8(backup.filename())});
}

TEST_F(WinBackup, TwoKilledSavesLeaveTwoBackupsEarliestContentFirst)
{
    const fs::path file = dir / "a.rep";
    const std::string older = "first content\r\n";
    writeFile(file, older);
    const fs::path first = killedInsideReplace(file, &kOldBytes);
    const fs::path second = killedInsideReplace(file, &kNewBytes);
    // The order is the order of the contents' times, whatever the names.
    setWritten(first, 0);
    setWritten(second, 60);
    EXPECT_EQ(interruptedSaveBackups(file), (std::vector<fs::path>{first, second}));
    EXPECT_EQ(readFile(first), older);
    EXPECT_EQ(readFile(second), kOldBytes);
    setWritten(first, 120);
    EXPECT_EQ(interruptedSaveBackups(file), (std::vector<fs::path>{second, first}));
    save(file, kNewBytes);
    EXPECT_EQ(interruptedSaveBackups(file), (std::vector<fs::path>{second, first}));
}

TEST_F(WinBackup, OnlyThisFilesOwnBackupsCount)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    // A file merely named like a.rep's backup: another file's identity.
    const fs::path lookalike = dir / backupNameOf(file);
    writeFile(lookalike, kOldBytes);
    // A backup of another file, and of a file whose name begins alike.
    writeFile(dir / "b.rep", kOldBytes);
    killedInsideReplace(dir / "b.rep", &kOldBytes);
    writeFile(dir / "a.rep.x", kOldBytes);
    killedInsideReplace(dir / "a.rep.x", &kOldBytes);
    // A folder by a backup's name.
    fs::create_directory(dir / ("a.rep.taldrin-backup-" + idText(dir)));
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{});

    // A backup that a live save holds right now is not counted either.
    ASSERT_TRUE(fs::remove(lookalike));
    const fs::path backup = killedInsideReplace(file, &kNewBytes);
    {
        OtherHandle liveSave(backup, GENERIC_READ | DELETE, FILE_SHARE_DELETE);
        ASSERT_TRUE(liveSave.open());
        EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{});
    }
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{backup});
}

TEST_F(WinBackup, AFileByTheNameTheBackupWouldTakeIsLeftAlone)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    const std::string taken = backupNameOf(file);
    writeFile(dir / taken, "someone else's\r\n");
    save(file, kNewBytes);
    EXPECT_EQ(load(file), kNewBytes);
    EXPECT_EQ(readFile(dir / taken), "someone else's\r\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", taken}));
}

TEST_F(WinBackup, NothingIsFoundWhereNothingCanBe)
{
    EXPECT_EQ(interruptedSaveBackups(dir / "missing" / "a.rep"), std::vector<fs::path>{});
    EXPECT_EQ(interruptedSaveBackups(dir / "con.rep"), std::vector<fs::path>{});
    EXPECT_EQ(interruptedSaveBackups(fs::path(dir.native() + L"\\")), std::vector<fs::path>{});
    EXPECT_EQ(interruptedSaveBackups(dir / std::wstring(L"a\0b", 3)), std::vector<fs::path>{});
}

TEST_F(WinBackup, LongNameCutInsideASurrogatePairSavesAndFindsItsBackup)
{
    // 250 UTF-16 units, the names the save makes cut to fit 255 right where
    // a surrogate pair stands. (Wine keeps Linux's limit of 255 bytes in
    // UTF-8, so there is one such character only.)
    std::wstring name = std::wstring(171, L'n') + L"\U0001F600";
    name += std::wstring(250 - 4 - name.size(), L'n') + L".rep";
    const fs::path file = dir / name;
    std::set<std::string> whileWriting;
    saveFileSafely(file, [&](ByteSink& out) {
        whileWriting = entries();
        out.write(kOldBytes);
    });
    ASSERT_EQ(whileWriting.size(), 1u);
    save(file, kNewBytes);
    EXPECT_EQ(load(file), kNewBytes);
    EXPECT_EQ(entries(), std::set<std::string>{utf8(file.filename())});

    const std::wstring id = fs::path(idText(file)).native();
    const fs::path backup = dir / (winfile::namePart(name) + L".taldrin-backup-" + id);
    ASSERT_TRUE(::MoveFileW(file.c_str(), backup.c_str()));
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{backup});
    // A name that begins alike has no part in it.
    std::wstring alike = name;
    alike[alike.size() - 5] = L'x';
    EXPECT_EQ(interruptedSaveBackups(dir / alike), std::vector<fs::path>{});
}

TEST_F(WinBackup, PathsPast260CharactersOpenSaveAndFindBackups)
{
    fs::path deep = dir;
    for (int level = 0; deep.native().size() < 400; ++level) {
        deep /= std::wstring(40, static_cast<wchar_t>(L'a' + level));
        ASSERT_TRUE(::CreateDirectoryW(longForm(deep).c_str(), nullptr)) << level;
    }
    const fs::path file = deep / L"\u0436\u0438\u0437\u043d\u044c.rep";
    ASSERT_GT(file.native().size(), 400u);
    save(file, kOldBytes);
    EXPECT_EQ(load(file), kOldBytes);
    save(file, kNewBytes);
    EXPECT_EQ(load(file), kNewBytes);
    EXPECT_EQ(entries(deep), std::set<std::string>{utf8(file.filename())});

    // The backup is named as the file was given, not in the \\?\ form.
    const std::string id = idText(file);
    ASSERT_TRUE(::MoveFileW(longForm(file).c_str(),
                            (longForm(file) + L".taldrin-backup-" + fs::path(id).native()).c_str()));
    const std::vector<fs::path> found = interruptedSaveBackups(file);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].native(), file.native() + L".taldrin-backup-" + fs::path(id).native());

    // Messages name the path as given.
    const fs::path missing = deep / "missing" / "a.rep";
    try {
        save(missing, kNewBytes);
        FAIL() << "the save went through";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + utf8(missing));
    }
}
