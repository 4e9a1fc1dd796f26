// File access on Windows: share modes, ReplaceFileW and the refusals.
#include "outline/FileAccess.h"

#include "outline/Errors.h"
#include "tests/outline/TestFiles.h"

#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::string kNewBytes = "new content\r\n\tline\r\n";
const std::string kOldBytes = "old content that is longer than the new one, and must not survive a save\r\n";

void save(const fs::path& path, const std::string& bytes)
{
    saveFileSafely(path, [&bytes](ByteSink& out) { out.write(bytes); });
}

std::string load(const fs::path& path)
{
    ExclusiveInputFile file(path);
    const ByteBuffer bytes = file.readAll();
    return std::string(bytes.data(), bytes.size());
}

std::string utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// Another program's handle on the file, with the given sharing.
class OtherHandle {
public:
    OtherHandle(const fs::path& path, DWORD access, DWORD share)
        : handle_(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                nullptr)) {}
    ~OtherHandle()
    {
        if (open())
            ::CloseHandle(handle_);
    }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;
    bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// A fresh folder for each test, removed afterwards.
class FileAccessWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter = 0;
        dir = fs::temp_directory_path() /
              ("taldrin-fa-" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++));
        fs::remove_all(dir);
        ASSERT_TRUE(fs::create_directory(dir));
    }
    void TearDown() override
    {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(dir, ignored);
    }

    // The folder's entries: a temporary or backup file left behind would show here.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.insert(utf8(entry.path().filename()));
        return names;
    }

    fs::path dir;
};

}  // namespace

TEST_F(FileAccessWin, SaveWritesANewFileAndLoadReadsItBack)
{
    const fs::path file = dir / "a.rep";
    save(file, kNewBytes);
    EXPECT_EQ(readFile(file), kNewBytes);
    EXPECT_EQ(load(file), kNewBytes);
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
}

TEST_F(FileAccessWin, SaveReplacesALongerFileWholeAndKeepsItsAttributes)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    save(file, kNewBytes);
    EXPECT_EQ(readFile(file), kNewBytes);
    EXPECT_NE(::GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});

    save(file, "");
    EXPECT_EQ(readFile(file), "");
    EXPECT_EQ(load(file), "");
}

TEST_F(FileAccessWin, LargeContentIsWrittenAndReadWhole)
{
    std::string bytes;
    for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i)
        bytes += std::to_string(i) + "\r\n";
    const fs::path file = dir / "large.rep";
    writeFile(file, kOldBytes);
    // Many small writes and one large one, as the outline writer and a bulk copy would.
    saveFileSafely(file, [&bytes](ByteSink& out) {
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
        ExclusiveInputFile held(file);
        // Not even a reader that shares everything gets in.
        OtherHandle reader(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_FALSE(reader.open());
        EXPECT_THROW(load(file), EFOpenError);
        EXPECT_THROW(save(file, kNewBytes), EFCreateError);
        const ByteBuffer read = held.readAll();
        EXPECT_EQ(std::string_view(read.data(), read.size()), kOldBytes);
    }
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
        try {
            save(file, kNewBytes);
            FAIL() << "the save went through";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + utf8(file));
        }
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
    // While the save writes, its temporary is there under a name that says whose it is.
    std::set<std::string> whileWriting;
    saveFileSafely(file, [&](ByteSink& out) {
        whileWriting = entries();
        out.write(kNewBytes);
    });
    whileWriting.erase("a.rep");
    ASSERT_EQ(whileWriting.size(), 1u);
    EXPECT_TRUE(whileWriting.begin()->starts_with(".a.rep.taldrin-")) << *whileWriting.begin();

    // What killed saves left: one of this file's, one of another file's, and
    // one that a live save still holds.
    const std::string dead = ".a.rep.taldrin-1-0.tmp";
    const std::string othersDead = ".b.rep.taldrin-1-0.tmp";
    const std::string live = ".a.rep.taldrin-1-1.tmp";
    for (const std::string& name : {dead, othersDead, live})
        writeFile(dir / name, kOldBytes);
    {
        OtherHandle liveSave(dir / live, GENERIC_WRITE, 0);
        ASSERT_TRUE(liveSave.open());
        save(file, kNewBytes);
        EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", othersDead, live}));
    }
    save(dir / "new.rep", kNewBytes);  // another file's save leaves a.rep's alone
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", "new.rep", othersDead, live}));
    save(file, kNewBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", "new.rep", othersDead}));
    EXPECT_EQ(readFile(file), kNewBytes);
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
    if (!made || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        GTEST_SKIP() << "symbolic links cannot be made here";
    save(link, kNewBytes);
    EXPECT_NE(::GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(readFile(dir / "real" / "a.rep"), kNewBytes);
    EXPECT_EQ(load(link), kNewBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"link.rep", "real"}));
}

TEST_F(FileAccessWin, MessagesNameThePathInUtf8)
{
    const fs::path file = dir / u8"\u043d\u0435\u0442" / u8"\u0437\u0430\u043f\u0438\u0441\u0438.rep";
    try {
        save(file, kNewBytes);
        FAIL() << "the save went through";
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + utf8(file));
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

struct Refusal {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

}  // namespace

class FileAccessWinCreateRefusal : public FileAccessWin, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FileAccessWinCreateRefusal, RefusesBeforeWritingAnything)
{
    const Refusal& c = GetParam();
    writeFile(dir / "other.rep", kOldBytes);
    const fs::path target = c.prepare(dir);
    const auto before = entries();
    std::error_code unknown;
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
    EXPECT_FALSE(produced);
    EXPECT_EQ(entries(), before);
    if (existed) {
        EXPECT_EQ(readFile(target), oldBytes);
    }
    EXPECT_EQ(readFile(dir / "other.rep"), kOldBytes);
}

INSTANTIATE_TEST_SUITE_P(Table, FileAccessWinCreateRefusal,
    ::testing::Values(
        Refusal{"missing_folder", [](const fs::path& d) { return d / "missing" / "a.rep"; }},
        Refusal{"folder_in_place_of_the_file",
                [](const fs::path& d) { fs::create_directory(d / "a.rep"); return d / "a.rep"; }},
        Refusal{"read_only_file",
                [](const fs::path& d) {
                    writeFile(d / "a.rep", kOldBytes);
                    ::SetFileAttributesW((d / "a.rep").c_str(), FILE_ATTRIBUTE_READONLY);
                    return d / "a.rep";
                }},
        Refusal{"no_file_name", [](const fs::path& d) { return fs::path(d.native() + L"\\"); }},
        Refusal{"reserved_character", [](const fs::path& d) { return d / "a?b.rep"; }},
        Refusal{"stream_of_an_existing_file", [](const fs::path& d) { return d / "other.rep:hidden"; }},
        Refusal{"trailing_dot", [](const fs::path& d) { return d / "a.rep."; }},
        Refusal{"device_name", [](const fs::path& d) { return d / "con.rep"; }},
        Refusal{"name_too_long", [](const fs::path& d) { return d / (std::string(300, 'n') + ".rep"); }},
        Refusal{"nul_in_the_name",
                [](const fs::path& d) {
                    writeFile(d / "a", kOldBytes);
                    return d / std::wstring(L"a\0b.rep", 7);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

class FileAccessWinOpenRefusal : public FileAccessWin, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FileAccessWinOpenRefusal, Refuses)
{
    const fs::path source = GetParam().prepare(dir);
    try {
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
                    writeFile(d / "a", kOldBytes);
                    return d / std::wstring(L"a\0b.rep", 7);
                }}),
    [](const auto& info) { return std::string(info.param.name); });
