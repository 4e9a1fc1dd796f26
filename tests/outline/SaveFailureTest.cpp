// Saves that fail or are killed, on both roads a save can take: replacing
// the file with a new one, and writing into the file itself (taken for a
// file with a second hard link). Each save runs in a child process, which
// sets up the failure for itself.

#include "outline/Errors.h"
#include "outline/FileAccess.h"
#include "tests/outline/ChildConditions.h"
#include "tests/outline/ChildProcess.h"
#include "tests/outline/PrivateStateFolder.h"
#include "tests/outline/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kOldBytes = "old content\r\n\tthat must survive every failed save\r\n";
const std::string kNewBlock(4096, 'n');

// Writes `blocks` blocks of new content.
void writeBlocks(ByteSink& out, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        out.write(kNewBlock);
}

struct FileState {
    std::string bytes;
    ino_t inode = 0;
    mode_t mode = 0;
    bool operator==(const FileState&) const = default;
};
void PrintTo(const FileState& s, std::ostream* os)
{
    *os << s.bytes.size() << " bytes, inode " << s.inode << ", mode " << std::oct << s.mode << std::dec;
}

FileState stateOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return {readFile(path), info.st_ino, info.st_mode & 07777};
}

std::string messageOf(const std::function<void()>& save)
{
    try {
        save();
        return "saved";
    } catch (const std::exception& e) {
        return e.what();
    }
}

struct Failure {
    const char* name;
    // Runs in the child before the save; returns false when the system does not allow it.
    std::function<bool()> setUp;
    std::function<void(ByteSink&)> produce;
    bool reportsWriteFailure;  // else the producer's own exception passes on
    // Writing in place needs a flushed backup first: without one the save
    // is refused before anything is written.
    bool refusedInPlace = false;
};

struct Road {
    const char* name;
    bool secondHardLink;
};

struct FailedSave {
    Road road;
    Failure failure;
};
void PrintTo(const FailedSave& c, std::ostream* os) { *os << c.road.name << "/" << c.failure.name; }

class SaveFailure : public TestFolder, public ::testing::WithParamInterface<FailedSave> {};

}  // namespace

TEST_P(SaveFailure, LeavesTheEarlierFileAsItWasAndNothingElse)
{
    const auto& [road, failure] = GetParam();
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    ::chmod(file.c_str(), 0640);
    if (road.secondHardLink)
        fs::create_hard_link(file, dir / "b.rep");
    const FileState before = stateOf(file);
    const auto entriesBefore = entries();

    const ChildOutcome outcome = runInChild([&] {
        if (!failure.setUp())
            return kUnsupported + failure.name;
        return messageOf([&] { saveFileSafely(file, failure.produce); });
    });
    if (outcome.report.starts_with(kUnsupported))
        GTEST_SKIP() << outcome.report;

    // The program lives on and reports the failure.
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
    const std::string expected = road.secondHardLink && failure.refusedInPlace ? "Cannot create file "
                                 : failure.reportsWriteFailure             ? "Cannot write file "
                                                                           : "";
    EXPECT_EQ(outcome.report, expected.empty() ? "stop" : expected + file.string());
    EXPECT_EQ(stateOf(file), before);
    EXPECT_EQ(entries(), entriesBefore);
    if (road.secondHardLink) {
        EXPECT_EQ(readFile(dir / "b.rep"), kOldBytes);
    }
}

namespace {

const Road kRoads[] = {{"replacing", false}, {"in_place", true}};

const Failure kFailures[] = {
    // The default action of SIGXFSZ would end the program.
    {"past_the_file_size_limit",
     [] {
         const rlimit limit{16 * 1024, 16 * 1024};
         return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
     },
     [](ByteSink& out) { writeBlocks(out, 256); }, true},
    {"disk_error_on_write", [] { return failSystemCall(SYS_write, EIO); },
     [](ByteSink& out) { writeBlocks(out, 256); }, true},
    {"disk_full_on_write", [] { return failSystemCall(SYS_write, ENOSPC); },
     [](ByteSink& out) { writeBlocks(out, 1); }, true},
    {"disk_error_on_flush", [] { return failSystemCall(SYS_fsync, EIO); },
     [](ByteSink& out) { writeBlocks(out, 8); }, true, true},
    {"producer_fails_halfway", [] { return true; },
     [](ByteSink& out) {
         writeBlocks(out, 128);  // past the sink's buffer, so bytes reach the file
         throw std::runtime_error("stop");
     },
     false},
};

std::vector<FailedSave> allFailedSaves()
{
    std::vector<FailedSave> cases;
    for (const Road& road : kRoads)
        for (const Failure& failure : kFailures)
            cases.push_back({road, failure});
    return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Table, SaveFailure, ::testing::ValuesIn(allFailedSaves()),
                         [](const auto& info) {
                             return std::string(info.param.road.name) + "_" + info.param.failure.name;
                         });

using InPlaceSave = TestFolder;

TEST_F(InPlaceSave, OverAFileLargerThanTheSizeLimitIsRefusedBeforeWriting)
{
    // Its backup would itself go past the limit, beside the file and in the
    // private folder alike: nothing may be overwritten without one.
    const fs::path file = dir / "a.rep";
    std::string oldBytes;
    for (int line = 0; oldBytes.size() < 64 * 1024; ++line)
        oldBytes += "old line " + std::to_string(line) + "\r\n";
    writeFile(file, oldBytes);
    fs::create_hard_link(file, dir / "b.rep");
    const FileState before = stateOf(file);
    const ChildOutcome outcome = runInChild([&] {
        const rlimit limit{16 * 1024, 16 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return kUnsupported + "file size limit";
        return messageOf([&] { saveFileSafely(file, [](ByteSink& out) { writeBlocks(out, 32); }); });
    });
    if (outcome.report.starts_with(kUnsupported))
        GTEST_SKIP() << outcome.report;
    EXPECT_TRUE(outcome.exited) << "ended by signal " << outcome.signal;
    EXPECT_EQ(outcome.report, "Cannot create file " + file.string());
    EXPECT_EQ(stateOf(file), before);
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", "b.rep"}));
    EXPECT_TRUE(privateBackups().empty());
}

using SavePermissions = TestFolder;

TEST_F(SavePermissions, FailureToSetThemIsReportedBeforeAnythingIsWritten)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    const FileState before = stateOf(file);
    const ChildOutcome outcome = runInChild([&] {
        if (!failSystemCall(SYS_fchmod, EPERM))
            return kUnsupported + "system call filter";
        return messageOf([&] { saveFileSafely(file, [](ByteSink& out) { writeBlocks(out, 1); }); });
    });
    if (outcome.report.starts_with(kUnsupported))
        GTEST_SKIP() << outcome.report;
    EXPECT_EQ(outcome.report, "Cannot create file " + file.string());
    EXPECT_EQ(stateOf(file), before);
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
}

namespace {

// Saves `file` in a child that is killed halfway through writing, after
// `prepare` has run in it.
ChildOutcome killedSave(const fs::path& file, const std::function<std::string()>& prepare)
{
    return runInChild([&] {
        const std::string refusal = prepare();
        if (!refusal.empty())
            return refusal;
        saveFileSafely(file, [](ByteSink& out) {
            writeBlocks(out, 256);
            ::raise(SIGKILL);
        });
        return std::string("saved");
    });
}

std::string hidingProc() { return hideProc() ? "" : kUnsupported + "cannot hide /proc"; }

}  // namespace

using SaveKilled = TestFolder;

TEST_F(SaveKilled, HalfwayLeavesTheEarlierFileAndNoTemporary)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    const ChildOutcome outcome = killedSave(file, [] { return std::string(); });
    EXPECT_EQ(outcome.signal, SIGKILL) << outcome.report;
    EXPECT_EQ(readFile(file), kOldBytes);
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
}

namespace {

// A file in `folder` named as a temporary of `target` that a killed save
// left: named after its own inode, or as earlier versions named it, after
// its device and inode (a device number that a remount may have changed).
std::string leftoverTemporary(const fs::path& folder, const std::string& target, bool earlierVersion = false)
{
    const fs::path made = folder / "made";
    writeFile(made, "left");
    struct stat info {};
    ::stat(made.c_str(), &info);
    const std::string device = earlierVersion ? std::to_string(info.st_dev + 1) + "-" : "";
    const std::string name = "." + target + ".taldrin-" + device + std::to_string(info.st_ino) + ".tmp";
    fs::rename(made, folder / name);
    return name;
}

}  // namespace

TEST_F(SaveKilled, WithoutProcLeavesATemporaryNamedAfterItsFileWhichTheNextSaveRemoves)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    const ChildOutcome outcome = killedSave(file, hidingProc);
    if (outcome.report.starts_with(kUnsupported))
        GTEST_SKIP() << outcome.report;
    ASSERT_EQ(outcome.signal, SIGKILL) << outcome.report;
    EXPECT_EQ(readFile(file), kOldBytes);
    // Without /proc the temporary had a name from the start: the file's
    // name and its own inode, the mark of this program's temporaries.
    std::set<std::string> left = entries();
    ASSERT_EQ(left.size(), 2u);
    left.erase("a.rep");
    const std::string leftover = *left.begin();
    struct stat own {};
    ::stat((dir / leftover).c_str(), &own);
    EXPECT_EQ(leftover, ".a.rep.taldrin-" + std::to_string(own.st_ino) + ".tmp");

    // Other files' leftovers (one whose name is the start of this one's, as
    // a cut name would be), a temporary of a live save, and a user's files
    // that merely look like temporaries stay.
    const std::string othersLeftover = leftoverTemporary(dir, "b.rep");
    const std::string startsAlike = leftoverTemporary(dir, "a.re");
    const std::string live = leftoverTemporary(dir, "a.rep");
    const std::string earlierVersions = leftoverTemporary(dir, "a.rep", true);
    const std::set<std::string> lookalikes = {".a.rep.taldrin-1-0.tmp", ".a.rep.taldrin-1.tmp", ".a.rep.taldrin-.tmp"};
    for (const std::string& name : lookalikes)
        writeFile(dir / name, "the user's");
    std::set<std::string> staying = lookalikes;
    staying.insert({"a.rep", othersLeftover, startsAlike, live});
    {
        LockHolder liveSave(dir / live);
        ASSERT_TRUE(liveSave.holding());
        saveFileSafely(file, [](ByteSink& out) { out.write("new\r\n"); });
        EXPECT_EQ(readFile(file), "new\r\n");
        EXPECT_EQ(entries(), staying);
    }
    saveFileSafely(file, [](ByteSink& out) { out.write("newer\r\n"); });
    staying.erase(live);
    EXPECT_EQ(entries(), staying);
}

namespace {

struct ProcLessSaver {
    const char* name;
    bool anotherUser;
};
void PrintTo(const ProcLessSaver& c, std::ostream* os) { *os << c.name; }

class SaveWithoutProc : public TestFolder, public ::testing::WithParamInterface<ProcLessSaver> {};

}  // namespace

TEST_P(SaveWithoutProc, CreatesAndReplacesTheFile)
{
    // Older kernels name an unnamed file only through /proc, or for
    // privileged processes: the unprivileged case is the telling one.
    const ProcLessSaver& saver = GetParam();
    if (saver.anotherUser && !canSwitchUsers())
        GTEST_SKIP() << "running a save as another user needs root";
    ::chmod(dir.c_str(), 0777);
    const fs::path file = dir / "a.rep";
    const ChildOutcome outcome = runInChild([&] {
        if (!hideProc())
            return kUnsupported + "cannot hide /proc";
        if (saver.anotherUser && !becomeUser(kSaver, kSaverGroup))
            return kUnsupported + "cannot switch users";
        std::string report;
        for (const std::string content : {"first\r\n", "second\r\n"})
            report += messageOf([&] { saveFileSafely(file, [&](ByteSink& out) { out.write(content); }); }) + ";";
        return report;
    });
    if (outcome.report.starts_with(kUnsupported))
        GTEST_SKIP() << outcome.report;
    EXPECT_EQ(outcome.report, "saved;saved;");
    EXPECT_EQ(readFile(file), "second\r\n");
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
}

INSTANTIATE_TEST_SUITE_P(Table, SaveWithoutProc,
                         ::testing::Values(ProcLessSaver{"this_user", false}, ProcLessSaver{"another_user", true}),
                         [](const auto& info) { return std::string(info.param.name); });
