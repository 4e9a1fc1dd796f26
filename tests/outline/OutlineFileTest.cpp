/*
 * Tests saving an outline to a file and loading it back, on real files in a test folder. The plain
 * tests go from indented text to a tree, to bytes on disk and back, and compare along the way. Two
 * tables hold paths that a save or a load has to refuse: a case first prepares the folder, then
 * its test checks the message, the tree and, for a save, the files. Where locks, another user's
 * rights or a memory limit matter, a lock holder or a child process takes part.
 */
#include "outline/OutlineFile.h"

#include "outline/Cp1251.h"
#include "outline/Errors.h"
#include "tests/outline/ChildConditions.h"
#include "tests/outline/ChildProcess.h"
#include "tests/outline/TestFolder.h"
#include "tests/outline/TreeText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using treetext::build;
using treetext::dump;

namespace {

const std::string kTree = "\xD8\xEA\xEE\xEB\xE0\n  1 \xEA\xEB\xE0\xF1\xF1\n    \xD3\xF7\xE8\xF2\xE5\xEB\xFC\n"
                          "  \xC4\xE2\xEE\xF0\n\xC8\xED\xF1\xF2\xE8\xF2\xF3\xF2\n";
// The same tree as `kTree` in the file's form: a tab for each level instead of two spaces, and CR
// LF instead of LF.
const std::string kTreeBytes = "\xD8\xEA\xEE\xEB\xE0\r\n\t1 \xEA\xEB\xE0\xF1\xF1\r\n\t\t\xD3\xF7\xE8\xF2\xE5\xEB\xFC\r\n"
                               "\t\xC4\xE2\xEE\xF0\r\n\xC8\xED\xF1\xF2\xE8\xF2\xF3\xF2\r\n";
// Longer than `kTreeBytes`, so a save that wrote over the start without cutting the rest would
// leave a tail that the comparison shows.
const std::string kOldBytes = "old content that is longer than the new one, and must not survive a save\r\n"
                              "\tsecond line of the old file\r\n";

mode_t permissions(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

mode_t currentUmask()
{
    // The mask can only be read by setting it, so it is 0 for a moment; a file made by another
    // thread just then would get wider permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

using OutlineFile = TestFolder;

}  // namespace

TEST_F(OutlineFile, SaveWritesTheOutlineAndLoadReadsItBack)
{
    RecollectionTree tree;
    build(tree, kTree);
    const fs::path file = dir / "a.rep";
    SaveOutlineFile(tree, file);
    EXPECT_EQ(readFile(file), kTreeBytes);
    // A new file gets the usual rights: with a umask of 022 that is 0644.
    EXPECT_EQ(permissions(file), 0666 & ~currentUmask());
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});

    RecollectionTree loaded;
    build(loaded, "old\n");
    LoadOutlineFile(loaded, file);
    EXPECT_EQ(dump(loaded), kTree);
}

TEST_F(OutlineFile, SaveReplacesALongerFileWholeAndKeepsItsPermissions)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    ::chmod(file.c_str(), 0640);
    RecollectionTree tree;
    build(tree, kTree);
    SaveOutlineFile(tree, file);
    EXPECT_EQ(readFile(file), kTreeBytes);
    EXPECT_EQ(permissions(file), 0640u);
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});

    RecollectionTree empty;
    // A tree without nodes writes no bytes, so the file must end up empty and not keep its former
    // text.
    SaveOutlineFile(empty, file);
    EXPECT_EQ(readFile(file), "");
}

TEST_F(OutlineFile, SaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink)
{
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "a.rep", kOldBytes);
    fs::create_symlink("real/a.rep", dir / "link.rep");
    RecollectionTree tree;
    build(tree, kTree);
    SaveOutlineFile(tree, dir / "link.rep");
    // symlink_status does not follow the link, so a save that put a regular file in its place is
    // noticed.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.rep")));
    EXPECT_EQ(fs::read_symlink(dir / "link.rep"), "real/a.rep");
    EXPECT_EQ(readFile(dir / "real" / "a.rep"), kTreeBytes);
}

TEST_F(OutlineFile, LoadingAnEmptyFileEmptiesTheTree)
{
    writeFile(dir / "empty.rep", "");
    RecollectionTree tree;
    build(tree, kTree);
    LoadOutlineFile(tree, dir / "empty.rep");
    EXPECT_EQ(tree.count(), 0u);
}

TEST_F(OutlineFile, FailedLoadKeepsThePartialTreeAndLetsTheFileGo)
{
    const fs::path file = dir / "bad.rep";
    // The second line is at level 2 right after a root, where level 1 is the deepest allowed, so
    // only `a` gets into the tree.
    writeFile(file, "a\r\n\t\tb\r\n");
    RecollectionTree tree;
    EXPECT_THROW(LoadOutlineFile(tree, file), ETreeViewError);
    EXPECT_EQ(dump(tree), "a\n");
    // Saving over it needs the file free again, so the load must have let go.
    SaveOutlineFile(tree, file);
    EXPECT_EQ(readFile(file), "a\r\n");
}

// A file of several megabytes loads whole, and one that fails on its last
// line quotes that line.
TEST_F(OutlineFile, ABigFileLoadsWholeAndFailsLateWithTheRightQuote)
{
    std::string bytes;
    // Levels run 0, 1, 2, 1 and start again, so no line is more than one level deeper than the
    // line before it.
    static constexpr const char* kIndents[] = {"", "\t", "\t\t", "\t"};
    // The loop ends with the line numbered 596768, at level 0, and 9437193 bytes. That matters
    // below: three tabs are an error there, but would be valid after a line at level 2.
    for (int i = 0; bytes.size() < (9u << 20); ++i)
        bytes += std::string(kIndents[i % 4]) + "\xD1\xF2\xF0\xEE\xEA\xE0 " + std::to_string(i) + "\r\n";
    const fs::path file = dir / "big.rep";
    writeFile(file, bytes);
    RecollectionTree tree;
    LoadOutlineFile(tree, file);
    const fs::path again = dir / "again.rep";
    SaveOutlineFile(tree, again);
    // Compared as a truth value, so that a failure does not print megabytes.
    EXPECT_TRUE(readFile(again) == bytes);

    // These are 54 characters, few enough for the message to quote them whole.
    const std::string last = std::string(40, '\xC6') + " the last line";
    writeFile(file, bytes + "\t\t\t" + last + "\r\n");
    try {
        LoadOutlineFile(tree, file);
        ADD_FAILURE() << "no error";
    } catch (const ETreeViewError& e) {
        EXPECT_EQ(std::string(e.what()), "Invalid level (3) for item \"" + cp1251::toUtf8(last) + "\"");
    }
    // The failed load leaves the nodes of the lines before the bad one, one for each line feed in
    // `bytes`.
    EXPECT_EQ(tree.count(), static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
}

// How a refused save's target is prepared; returns the path to save to.
struct CreateRefusal {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare;
};
// GoogleTest finds this function by the argument's type and prints the name instead of the raw
// bytes of the struct.
void PrintTo(const CreateRefusal& c, std::ostream* os) { *os << c.name; }

class OutlineFileCreateRefusal : public OutlineFile, public ::testing::WithParamInterface<CreateRefusal> {};

TEST_P(OutlineFileCreateRefusal, RefusesBeforeWritingAnything)
{
    const CreateRefusal& c = GetParam();
    writeFile(dir / "other.rep", kOldBytes);
    const fs::path target = c.prepare(dir);
    // Taken after the preparation, so what the case itself made is not counted as a trace of the
    // save.
    const auto before = entries();
    std::error_code unknown;
    // Only a regular file is read for the comparison, as reading the pipe would wait for a writer.
    // The form with an error code keeps the name that is too long from throwing.
    const bool existed = fs::is_regular_file(target, unknown);
    const std::string oldBytes = existed ? readFile(target) : "";
    RecollectionTree tree;
    build(tree, kTree);
    try {
        SaveOutlineFile(tree, target);
        FAIL() << "case " << c.name << ": the save went through";
    } catch (const EFCreateError& e) {
        // Compared as C strings: a message naming a path with a NUL ends there.
        EXPECT_STREQ(e.what(), ("Cannot create file " + target.string()).c_str()) << "case " << c.name;
    }
    EXPECT_EQ(entries(), before) << "case " << c.name;
    if (existed) {
        EXPECT_EQ(readFile(target), oldBytes) << "case " << c.name;
    }
    EXPECT_EQ(readFile(dir / "other.rep"), kOldBytes) << "case " << c.name;
    EXPECT_EQ(dump(tree), kTree) << "case " << c.name;
}

// Each function gets the test's folder, prepares it and returns the target. The long name has 304
// characters, over the 255 bytes that Linux file systems commonly allow.
INSTANTIATE_TEST_SUITE_P(Table, OutlineFileCreateRefusal,
    ::testing::Values(
        CreateRefusal{"missing_folder", [](const fs::path& d) { return d / "missing" / "a.rep"; }},
        CreateRefusal{"folder_in_place_of_the_file",
                      [](const fs::path& d) { fs::create_directory(d / "a.rep"); return d / "a.rep"; }},
        CreateRefusal{"pipe_in_place_of_the_file",
                      [](const fs::path& d) { ::mkfifo((d / "a.rep").c_str(), 0644); return d / "a.rep"; }},
        CreateRefusal{"read_only_file",  // refused also when running as root
                      [](const fs::path& d) {
                          writeFile(d / "a.rep", kOldBytes);
                          ::chmod((d / "a.rep").c_str(), 0444);
                          return d / "a.rep";
                      }},
        CreateRefusal{"no_file_name", [](const fs::path& d) { return fs::path(d.string() + "/"); }},
        CreateRefusal{"name_too_long", [](const fs::path& d) { return d / (std::string(300, 'n') + ".rep"); }},
        CreateRefusal{"nul_in_the_name",
                      [](const fs::path& d) {
                          // Cut at the NUL the path would name this existing file.
                          writeFile(d / "a", kOldBytes);
                          // The length is given because a string made from the bare literal would
                          // end at the NUL; the 7 characters include it.
                          return d / std::string("a\0b.rep", 7);
                      }},
        CreateRefusal{"link_to_a_missing_folder",
                      [](const fs::path& d) {
                          fs::create_symlink("missing/a.rep", d / "link.rep");
                          return d / "link.rep";
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutlineFile, SaveOfANewFileIsRefusedInAFolderWithoutTheRightToWrite)
{
    // Root may write in any folder: the save runs as another user then.
    const fs::path folder = dir / "locked";
    fs::create_directory(folder);
    writeFile(folder / "read-only.rep", kOldBytes);
    ::chmod((folder / "read-only.rep").c_str(), 0444);
    ::chmod(dir.c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    const ChildOutcome outcome = runInChild([&] {
        // Where switching users is not possible the save runs as the present user. A switch that
        // is possible but fails gives a report that skips the test.
        if (canSwitchUsers() && !becomeUser(kSaver, kSaverGroup))
            return kUnsupported + "cannot switch users";
        std::string report;
        // The first name needs a new entry in the folder, the second is an existing file that may
        // not be written. A save that goes through puts `saved;` in the report and so fails the
        // comparison.
        for (const char* name : {"new.rep", "read-only.rep"}) {
            RecollectionTree tree;
            build(tree, kTree);
            try {
                SaveOutlineFile(tree, folder / name);
                report += "saved;";
            } catch (const EFCreateError& e) {
                report += std::string(e.what()) + ";";
            }
        }
        return report;
    });
    if (outcome.report.starts_with(kUnsupported))
        GTEST_SKIP() << outcome.report;
    EXPECT_EQ(outcome.report, "Cannot create file " + (folder / "new.rep").string() + ";Cannot create file " +
                                  (folder / "read-only.rep").string() + ";");
    EXPECT_EQ(entries(folder), std::set<std::string>{"read-only.rep"});
    EXPECT_EQ(readFile(folder / "read-only.rep"), kOldBytes);
}

struct OpenRefusal {
    const char* name;
    std::function<fs::path(const fs::path& dir)> prepare;
};
void PrintTo(const OpenRefusal& c, std::ostream* os) { *os << c.name; }

class OutlineFileOpenRefusal : public OutlineFile, public ::testing::WithParamInterface<OpenRefusal> {};

TEST_P(OutlineFileOpenRefusal, RefusesAndLeavesTheTreeAlone)
{
    const OpenRefusal& c = GetParam();
    const fs::path source = c.prepare(dir);
    RecollectionTree tree;
    build(tree, kTree);
    try {
        LoadOutlineFile(tree, source);
        FAIL() << "case " << c.name << ": the load went through";
    } catch (const EFOpenError& e) {
        EXPECT_STREQ(e.what(), ("Cannot open file " + source.string()).c_str()) << "case " << c.name;
    }
    EXPECT_EQ(dump(tree), kTree) << "case " << c.name;
}

// A plain open of the pipe for reading would wait for a writer, and /dev/zero never ends, so these
// two must be refused without waiting or reading to an end.
INSTANTIATE_TEST_SUITE_P(Table, OutlineFileOpenRefusal,
    ::testing::Values(
        OpenRefusal{"missing_file", [](const fs::path& d) { return d / "missing.rep"; }},
        OpenRefusal{"missing_folder", [](const fs::path& d) { return d / "missing" / "a.rep"; }},
        OpenRefusal{"folder", [](const fs::path& d) { return d; }},
        OpenRefusal{"pipe_without_a_writer",
                    [](const fs::path& d) { ::mkfifo((d / "a.rep").c_str(), 0644); return d / "a.rep"; }},
        OpenRefusal{"device", [](const fs::path&) { return fs::path("/dev/zero"); }},
        OpenRefusal{"nul_in_the_name",
                    [](const fs::path& d) {
                        // The content is a valid outline, so a path cut at the NUL would load and
                        // fail the test.
                        writeFile(d / "a", kTreeBytes);
                        return d / std::string("a\0b.rep", 7);
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutlineFile, FileHeldByAnotherProcessCanBeNeitherLoadedNorSavedOver)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    RecollectionTree tree;
    build(tree, kTree);
    {
        // Lives until the end of the block; the save and load after it show that the refusals left
        // nothing behind that blocks the file.
        LockHolder other(file);
        ASSERT_TRUE(other.holding());
        EXPECT_THROW(LoadOutlineFile(tree, file), EFOpenError);
        EXPECT_EQ(dump(tree), kTree);
        EXPECT_THROW(SaveOutlineFile(tree, file), EFCreateError);
        EXPECT_EQ(readFile(file), kOldBytes);
        EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
    }
    SaveOutlineFile(tree, file);
    LoadOutlineFile(tree, file);
    EXPECT_EQ(dump(tree), kTree);
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro tested above, while Clang is asked through __has_feature. That question
// has an #if of its own, as a preprocessor without __has_feature could not parse the call.
#define TALDRIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TALDRIN_ASAN 1
#endif
#endif

TEST_F(OutlineFile, FileTooLargeForMemoryFailsTheLoadAndKeepsTheTree)
{
#ifdef TALDRIN_ASAN
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
    // A sparse file of 1 GiB, loaded by a child whose address space cannot hold it.
    const fs::path file = dir / "huge.rep";
    {
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
        ::close(fd);
    }
    const ChildOutcome outcome = runInChild([&] {
        RecollectionTree tree;
        build(tree, "old\n  kept\n");
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        // The first field of statm is the address space in pages. With 5000 pages of 4096 bytes
        // the limit is 20480000 + 268435456 = 288915456 bytes: some room to work in, but not
        // enough for 1 GiB.
        const rlim_t room = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (256u << 20);
        const rlimit limit{room, room};
        ::setrlimit(RLIMIT_AS, &limit);
        try {
            LoadOutlineFile(tree, file);
            return std::string("loaded");
        } catch (const EFReadError& e) {
            // The tree goes into the report because the checks outside cannot see the child's
            // memory.
            return std::string(e.what()) + "|" + dump(tree);
        }
    });
    EXPECT_EQ(outcome.report, "Not enough memory to open file " + file.string() + "|old\n  kept\n");
}
