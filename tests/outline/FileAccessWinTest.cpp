// File access on Windows: share modes, ReplaceFileW and the refusals.
#include "outline/FileAccess.h"

#include "outline/Errors.h"
#include "tests/outline/WinTestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Shorter than kOldBytes, so a save that wrote over the old file without cutting it would leave a
// tail. The CR LF pairs would show any newline translation.
const std::string kNewBytes = "new content\r\n\tline\r\n";
const std::string kOldBytes = "old content that is longer than the new one, and must not survive a save\r\n";

class FileAccessWin : public WinTestFolder {};

}  // namespace

TEST_F(FileAccessWin, SaveWritesANewFileAndLoadReadsItBack)
{
    const fs::path file = dir / "a.rep";
    save(file, kNewBytes);
    EXPECT_EQ(readFile(file), kNewBytes);
    EXPECT_EQ(load(file), kNewBytes);
    // The folder listing shows that the save left no temporary file behind.
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
}

TEST_F(FileAccessWin, SaveReplacesALongerFileWholeAndKeepsItsAttributes)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    // The hidden attribute is one that a newly created file would not have, so finding it after
    // the save means it was carried over.
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    save(file, kNewBytes);
    EXPECT_EQ(readFile(file), kNewBytes);
    EXPECT_NE(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});

    // Empty content is a valid save: the file stays, with length zero.
    save(file, "");
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(load(file), "");
}

TEST_F(FileAccessWin, LargeContentIsWrittenAndReadWhole)
{
    std::string bytes;
    // Counting numbers, one to a line, make lost, repeated or swapped pieces visible in the
    // comparison.
    for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i)
        bytes += std::to_string(i) + "\r\n";
    const fs::path file = dir / "large.rep";
    writeFile(file, kOldBytes);
    // Many small writes and one large one, as the outline writer and a bulk copy would.
    saveFileSafely(file, [&bytes](ByteSink& out) {
        // The first half goes out in pieces of 7 bytes, the last one cut to what remains; the
        // second half, about 1.5 MB, follows in a single write.
        for (std::size_t at = 0; at < bytes.size() / 2; at += 7)
            out.write(std::string_view(bytes).substr(at, std::min<std::size_t>(7, bytes.size() / 2 - at)));
        out.write(std::string_view(bytes).substr(bytes.size() / 2));
    });
    EXPECT_EQ(load(file), bytes);
}

TEST_F(FileAccessWin, ALoadedFileIsHeldUntilItIsLetGo)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    {
        // The handle lives until the end of this block, and every other attempt inside it has to
        // fail, a load with EFOpenError and a save with EFCreateError.
        ExclusiveInputFile held(file);
        // Not even a reader that shares everything gets in.
        OtherHandle reader(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_FALSE(reader.open());
        EXPECT_THROW(load(file), EFOpenError);
        EXPECT_THROW(save(file, kNewBytes), EFCreateError);
        // Read after the refused attempts, to show that they disturbed neither the file nor the
        // open handle.
        const ByteBuffer read = held.readAll();
        EXPECT_EQ(std::string_view(read.data(), read.size()), kOldBytes);
    }
    // The same save that was refused above succeeds now that the block has closed the handle.
    save(file, kNewBytes);
    EXPECT_EQ(load(file), kNewBytes);
}

TEST_F(FileAccessWin, FileOpenElsewhereCanBeNeitherLoadedNorSavedOver)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    {
        // Even a reader that lets others read and write holds the file.
        OtherHandle other(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(other.open());
        EXPECT_THROW(load(file), EFOpenError);
        // Written out instead of EXPECT_THROW, because the message is checked too.
        try {
            save(file, kNewBytes);
            FAIL() << "the save went through";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + utf8(file));
        }
        // Listed while the other handle is still open: the refused save must have removed its own
        // temporary by the time it throws.
        EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
    }
    EXPECT_EQ(readFile(file), kOldBytes);
    save(file, kNewBytes);
    EXPECT_EQ(readFile(file), kNewBytes);
}

TEST_F(FileAccessWin, FailureWhileProducingKeepsTheEarlierFileAndNoTemporary)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    // The producer's own exception has to reach the caller unchanged, not turned into a file
    // error.
    EXPECT_THROW(saveFileSafely(file,
                                [](ByteSink& out) {
                                    out.write(std::string(300 * 1024, 'x'));  // past the buffer
                                    throw std::runtime_error("the outline cannot be written");
                                }),
                 std::runtime_error);
    EXPECT_EQ(readFile(file), kOldBytes);
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});

    // The same for a file that did not exist yet.
    EXPECT_THROW(saveFileSafely(dir / "new.rep", [](ByteSink&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
}

TEST_F(FileAccessWin, TemporaryIsNamedAfterItsFileAndLeftoversGoWithTheNextSave)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    // While the save writes, its temporary is there under a name that says
    // whose it is: the file's name and its folder's identity, which stays
    // the same when the file is replaced (so a save killed inside
    // ReplaceFileW, with the file under its backup name, leaves a temporary
    // the next save of the name removes, as a new file's save below does).
    const std::string id = idText(dir);
    std::set<std::string> whileWriting;
    // The listing is taken from inside the producer, the one moment when the test can see the
    // temporary file.
    saveFileSafely(file, [&](ByteSink& out) {
        whileWriting = entries();
        out.write(kNewBytes);
    });
    whileWriting.erase("a.rep");
    // With the target's name taken out, the temporary must be the only other entry.
    ASSERT_EQ(whileWriting.size(), 1u);
    EXPECT_TRUE(whileWriting.begin()->starts_with(".a.rep.taldrin-" + id + "-")) << *whileWriting.begin();
    EXPECT_TRUE(whileWriting.begin()->ends_with(".tmp")) << *whileWriting.begin();

    // What killed saves left: two of this file's (one made while it was a new
    // file, named after the folder), one of another file's, one carrying
    // another identity, one that a live save still holds, and one merely
    // named like a temporary.
    const std::string current = idText(file);
    // After the identity come two numbers, here 1 and 0. The lookalike has an x in place of the
    // first, so it does not count as a temporary.
    const std::string dead = ".a.rep.taldrin-" + current + "-1-0.tmp";
    const std::string deadWhileNew = ".a.rep.taldrin-" + idText(dir) + "-1-0.tmp";
    const std::string othersDead = ".b.rep.taldrin-" + current + "-1-0.tmp";
    const std::string otherIdentity = ".a.rep.taldrin-00000001-0000000000000001-1-0.tmp";
    const std::string live = ".a.rep.taldrin-" + current + "-1-1.tmp";
    const std::string lookalike = ".a.rep.taldrin-" + current + "-x-0.tmp";
    for (const std::string& name : {dead, deadWhileNew, othersDead, otherIdentity, live, lookalike})
        writeFile(dir / name, kOldBytes);
    // The two dead ones are missing from this set, as the next save of a.rep must delete them. The
    // live one is added separately, since it stays only because it is held.
    const std::set<std::string> staying{othersDead, otherIdentity, lookalike};
    {
        // Opened with no sharing, as a running save would hold it, so that it cannot be deleted.
        OtherHandle liveSave(dir / live, GENERIC_WRITE, 0);
        ASSERT_TRUE(liveSave.open());
        save(file, kNewBytes);
        std::set<std::string> expected = staying;
        expected.insert({"a.rep", live});
        EXPECT_EQ(entries(), expected);
    }
    save(dir / "new.rep", kNewBytes);  // another file's save leaves a.rep's alone
    std::set<std::string> expected = staying;
    expected.insert({"a.rep", "new.rep", live});
    EXPECT_EQ(entries(), expected);
    // The live save's temporary carried the identity a.rep had then; the
    // file has another one since it was replaced, and that temporary stays.
    save(file, kNewBytes);
    // Nothing holds the live temporary any more, yet the set is unchanged: it no longer matches
    // the identity of a.rep.
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(readFile(file), kNewBytes);
}

TEST_F(FileAccessWin, AFileAnotherProgramCreatesWhileANewFileIsWrittenStays)
{
    const fs::path file = dir / "a.rep";
    EXPECT_THROW(saveFileSafely(file,
                                [&](ByteSink& out) {
                                    // Runs after the save has begun with no file of that name, so
                                    // the clash can only be noticed when the finished temporary is
                                    // put in place. The save must then give up and not replace the
                                    // stranger's file.
                                    writeFile(file, "theirs\r\n");  // as another program would, meanwhile
                                    out.write(kNewBytes);
                                }),
                 EFCreateError);
    EXPECT_EQ(readFile(file), "theirs\r\n");
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
}

TEST_F(FileAccessWin, ANewFilesSaveRemovesWhatKilledSavesOfItLeft)
{
    // A file that does not exist yet has no identity, so its temporaries carry the folder's. The
    // file name in front still keeps those of a.rep and b.rep apart.
    const std::string dead = ".a.rep.taldrin-" + idText(dir) + "-1-0.tmp";
    const std::string othersDead = ".b.rep.taldrin-" + idText(dir) + "-1-0.tmp";
    writeFile(dir / dead, kOldBytes);
    writeFile(dir / othersDead, kOldBytes);
    save(dir / "a.rep", kNewBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", othersDead}));
}

TEST_F(FileAccessWin, SaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink)
{
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "a.rep", kOldBytes);
    const fs::path link = dir / "link.rep";
    const bool made =
        ::CreateSymbolicLinkW(link.c_str(), L"real\\a.rep", SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    // Wine reports success without making the link.
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    // Looks at the link itself, not only at the result of the call, and skips unless a reparse
    // point is really there.
    if (!made || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        GTEST_SKIP() << "symbolic links cannot be made here";
    save(link, kNewBytes);
    // A save that replaced the link with a plain file would lose this attribute and leave the old
    // bytes in the target.
    EXPECT_NE(::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(readFile(dir / "real" / "a.rep"), kNewBytes);
    EXPECT_EQ(load(link), kNewBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"link.rep", "real"}));
}

TEST_F(FileAccessWin, MessagesNameThePathInUtf8)
{
    // The folder does not exist, so both the save and the load fail, and both messages have to
    // show the Cyrillic path.
    const fs::path file = dir / u8"\u043d\u0435\u0442" / u8"\u0437\u0430\u043f\u0438\u0441\u0438.rep";
    try {
        save(file, kNewBytes);
        FAIL() << "the save went through";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + utf8(file));
        // The bytes of the first three letters are spelled out, so this check does not depend on
        // the utf8 helper used in the line above.
        EXPECT_NE(std::string(e.what()).find("\xD0\xB7\xD0\xB0\xD0\xBF"), std::string::npos);
    }
    try {
        load(file);
        FAIL() << "the load went through";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + utf8(file));
    }
}

namespace {

// A path that must be refused. prepare puts what the case needs into the test folder and returns
// the path to try.
struct Refusal {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare;
};
// Makes GoogleTest print the case's name in its messages instead of the raw bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

}  // namespace

// FileAccessWin is a plain fixture, so the parameter comes in through WithParamInterface and not
// through TestWithParam.
class FileAccessWinCreateRefusal : public FileAccessWin, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FileAccessWinCreateRefusal, RefusesBeforeWritingAnything)
{
    const Refusal& c = GetParam();
    writeFile(dir / "other.rep", kOldBytes);
    const fs::path target = c.prepare(dir);
    // Taken after prepare, so that the files a case makes for itself count as already there.
    const auto before = entries();
    std::error_code unknown;
    // The error_code form is needed because some of these paths are malformed and the other form
    // could throw. For them existed is simply false.
    const bool existed = fs::is_regular_file(target, unknown);
    const std::string oldBytes = existed ? readFile(target) : "";
    bool produced = false;
    try {
        saveFileSafely(target, [&produced](ByteSink& out) {
            produced = true;
            out.write(kNewBytes);
        });
        FAIL() << "the save went through";
    } catch (const EFCreateError& e) {
        // Compared as C strings: a message naming a path with a NUL ends there.
        EXPECT_STREQ(e.what(), ("Cannot create file " + utf8(target)).c_str());
    }
    // The refusal must come before the producer is called, not after its output has been written.
    EXPECT_FALSE(produced);
    EXPECT_EQ(entries(), before);
    if (existed) {
        EXPECT_EQ(readFile(target), oldBytes);
    }
    // Matters most for the cases that name a stream of other.rep, where a careless save would
    // touch this file.
    EXPECT_EQ(readFile(dir / "other.rep"), kOldBytes);
}

INSTANTIATE_TEST_SUITE_P(Table, FileAccessWinCreateRefusal,
    ::testing::Values(
        Refusal{"missing_folder", [](const fs::path& d) { return d / "missing" / "a.rep"; }},
        Refusal{"folder_in_place_of_the_file",
                [](const fs::path& d) { fs::create_directory(d / "a.rep"); return d / "a.rep"; }},
        Refusal{"read_only_file",
                [](const fs::path& d) {
                    // The file has to be written before it is made read-only. Its old content is
                    // compared after the refusal.
                    writeFile(d / "a.rep", kOldBytes);
                    ::SetFileAttributesW((d / "a.rep").c_str(), FILE_ATTRIBUTE_READONLY);
                    return d / "a.rep";
                }},
        Refusal{"no_file_name", [](const fs::path& d) { return fs::path(d.native() + L"\\"); }},
        Refusal{"reserved_character", [](const fs::path& d) { return d / "a?b.rep"; }},
        Refusal{"stream_of_an_existing_file", [](const fs::path& d) { return d / "other.rep:hidden"; }},
        Refusal{"trailing_dot", [](const fs::path& d) { return d / "a.rep."; }},
        Refusal{"trailing_space", [](const fs::path& d) { return d / "a.rep "; }},
        Refusal{"device_name", [](const fs::path& d) { return d / "con.rep"; }},
        Refusal{"device_name_alone", [](const fs::path& d) { return d / "NUL"; }},
        Refusal{"device_name_with_spaces", [](const fs::path& d) { return d / "Com1 .rep"; }},
        Refusal{"device_name_with_superscript", [](const fs::path& d) { return d / L"lpt\u00B9.rep"; }},
        Refusal{"console_name", [](const fs::path& d) { return d / "CONOUT$.rep"; }},
        Refusal{"stream_of_a_new_file", [](const fs::path& d) { return d / "a:b.rep"; }},
        Refusal{"device_name_as_folder", [](const fs::path& d) { return d / "con" / "a.rep"; }},
        Refusal{"stream_as_folder", [](const fs::path& d) { return d / "other.rep:x" / "a.rep"; }},
        Refusal{"forbidden_character_pipe", [](const fs::path& d) { return d / "a|b.rep"; }},
        Refusal{"forbidden_character_quote", [](const fs::path& d) { return d / "a\"b.rep"; }},
        Refusal{"control_character", [](const fs::path& d) { return d / "a\x01.rep"; }},
        Refusal{"name_too_long", [](const fs::path& d) { return d / (std::string(300, 'n') + ".rep"); }},
        Refusal{"nul_in_the_name",
                [](const fs::path& d) {
                    // The file "a" is there on purpose: a path cut at the NUL would name it, and
                    // the save would go through to the wrong file.
                    writeFile(d / "a", kOldBytes);
                    // The explicit length 7 keeps the NUL and what follows; without it the string
                    // would end after the first letter.
                    return d / std::wstring(L"a\0b.rep", 7);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

// A suite of its own, because opening has other refusals than saving and another exception type.
class FileAccessWinOpenRefusal : public FileAccessWin, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FileAccessWinOpenRefusal, Refuses)
{
    const fs::path source = GetParam().prepare(dir);
    try {
        // The constructor itself has to throw; there is no later call that could report the
        // failure.
        ExclusiveInputFile file(source);
        FAIL() << "the file opened";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), ("Cannot open file " + utf8(source)).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FileAccessWinOpenRefusal,
    ::testing::Values(
        Refusal{"missing_file", [](const fs::path& d) { return d / "missing.rep"; }},
        Refusal{"missing_folder", [](const fs::path& d) { return d / "missing" / "a.rep"; }},
        Refusal{"folder", [](const fs::path& d) { return d; }},
        Refusal{"device", [](const fs::path&) { return fs::path(L"\\\\.\\NUL"); }},
        Refusal{"nul_in_the_name",
                [](const fs::path& d) {
                    // As in the table for saving, this file would be opened by mistake if the path
                    // were cut at the NUL.
                    writeFile(d / "a", kOldBytes);
                    return d / std::wstring(L"a\0b.rep", 7);
                }}),
    [](const auto& info) { return std::string(info.param.name); });
