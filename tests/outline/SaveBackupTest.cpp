// A save writing into the file itself (taken here for a file with a second
// hard link) is killed: the old content is whole in the file's backup,
// beside it or in the private folder, where the next open finds it; later
// saves keep it. Random kills during large saves on both roads leave the old
// file, the new one, or the old content in a backup that the open reports.

#include "outline/FileAccess.h"
#include "tests/outline/ChildConditions.h"
#include "tests/outline/ChildProcess.h"
#include "tests/outline/PrivateStateFolder.h"
#include "tests/outline/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kOldBytes = "old content\r\n\tthat a killed save must keep\r\n";
const std::string kNewBlock(4096, 'n');

// "<part>.taldrin-backup-<device>-<inode>" of the file at `path`.
std::string backupNameOf(const std::string& part, const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return part + ".taldrin-backup-" + std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino);
}

// Saves `file` in a child that is killed halfway through writing, after
// `prepare` has run in it.
ChildOutcome killedSave(const fs::path& file, const std::function<std::string()>& prepare = [] { return ""; })
{
    return runInChild([&] {
        const std::string refusal = prepare();
        if (!refusal.empty())
            return refusal;
        saveFileSafely(file, [](ByteSink& out) {
            for (int i = 0; i < 256; ++i)
                out.write(kNewBlock);
            ::raise(SIGKILL);
        });
        return std::string("saved");
    });
}

void save(const fs::path& file, const std::string& content)
{
    saveFileSafely(file, [&](ByteSink& out) { out.write(content); });
}

// A default access list on the folder that would let another user read new
// files: the backup must not take it.
bool giveFolderADefaultAccessList(const fs::path& folder)
{
    std::string list;
    auto entry = [&list](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        list.append(reinterpret_cast<const char*>(&tag), 2);
        list.append(reinterpret_cast<const char*>(&permissions), 2);
        list.append(reinterpret_cast<const char*>(&id), 4);
    };
    const std::uint32_t version = 2, none = 0xFFFFFFFF;
    list.append(reinterpret_cast<const char*>(&version), 4);
    entry(0x01, 6, none);         // the owner
    entry(0x02, 6, kOtherOwner);  // another user, like `setfacl -d -m u:nobody:rw`
    entry(0x04, 4, none);         // the owning group
    entry(0x10, 6, none);         // the mask
    entry(0x20, 0, none);         // others
    return ::setxattr(folder.c_str(), "system.posix_acl_default", list.data(), list.size(), 0) == 0;
}

bool hasAccessList(const fs::path& path)
{
    return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

using InPlaceSaveKilled = TestFolder;

}  // namespace

TEST_F(InPlaceSaveKilled, LeavesTheOldContentInABackupBesideTheFileThatOpeningFindsAndSavingKeeps)
{
    const bool folderAccessList = giveFolderADefaultAccessList(dir);
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    writeFile(dir / "other.rep", kOldBytes);
    ::chmod(file.c_str(), 0640);
    fs::create_hard_link(file, dir / "b.rep");
    const std::string backup = backupNameOf("a.rep", file);
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{});

    ASSERT_EQ(killedSave(file).signal, SIGKILL);
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", "b.rep", "other.rep", backup}));
    EXPECT_EQ(readFile(dir / backup), kOldBytes);
    struct stat info {};
    ::stat((dir / backup).c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "only the saver may read the backup";
    if (folderAccessList) {
        EXPECT_FALSE(hasAccessList(dir / backup)) << "the folder's default access list stays off the backup";
    }
    // Found under either name of the file, and for no other file.
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{dir / backup});
    EXPECT_EQ(interruptedSaveBackups(dir / "b.rep"), std::vector<fs::path>{dir / backup});
    EXPECT_EQ(interruptedSaveBackups(dir / "other.rep"), std::vector<fs::path>{});

    // A second killed save keeps the first backup, the one whole old content,
    // and adds its own; the earliest comes first.
    ASSERT_EQ(killedSave(file).signal, SIGKILL);
    EXPECT_EQ(readFile(dir / backup), kOldBytes);
    EXPECT_EQ(interruptedSaveBackups(file), (std::vector<fs::path>{dir / backup, dir / (backup + "-1")}));

    // A save that succeeds removes only what it made itself.
    save(file, "new\r\n");
    EXPECT_EQ(readFile(dir / "b.rep"), "new\r\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", "b.rep", "other.rep", backup, backup + "-1"}));
    EXPECT_EQ(readFile(dir / backup), kOldBytes);

    // Once the file is gone, a new file that gets its inode number is not
    // taken for it.
    struct stat gone {};
    ::stat(file.c_str(), &gone);
    fs::remove(file);
    fs::remove(dir / "b.rep");
    bool reused = false;
    for (int i = 0; i < 20 && !reused; ++i) {
        const fs::path fresh = dir / ("new" + std::to_string(i) + ".rep");
        writeFile(fresh, kOldBytes);
        struct stat info {};
        ::stat(fresh.c_str(), &info);
        reused = info.st_ino == gone.st_ino;
        EXPECT_EQ(interruptedSaveBackups(fresh), std::vector<fs::path>{}) << fresh;
    }
    if (!reused)
        std::cout << "(the file system gave no new file the freed inode number)\n";
}

TEST_F(InPlaceSaveKilled, InAFolderWithoutTheRightToCreateFilesLeavesTheBackupInThePrivateFolder)
{
    // Root may create files in any folder: the save runs as another user.
    const bool switchUser = canSwitchUsers();
    ::chmod(dir.c_str(), 0755);
    // "%" and "/" in the path: its name in the private folder must still
    // read one way only.
    const fs::path folder = dir / "locked%2F";
    const fs::path state = dir / "saver-state";
    fs::create_directory(folder);
    fs::create_directory(state);
    const fs::path file = folder / "a.rep";
    writeFile(file, kOldBytes);
    if (switchUser) {
        (void)!::chown(file.c_str(), kSaver, kSaverGroup);
        (void)!::chown(state.c_str(), kSaver, kSaverGroup);
    }
    ::chmod(folder.c_str(), 0555);
    const auto prepare = [&] {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        return !switchUser || becomeUser(kSaver, kSaverGroup) ? std::string() : kUnsupported + "cannot switch users";
    };

    const ChildOutcome outcome = killedSave(file, prepare);
    if (outcome.report.starts_with(kUnsupported))
        GTEST_SKIP() << outcome.report;
    ASSERT_EQ(outcome.signal, SIGKILL) << outcome.report;
    EXPECT_EQ(entries(folder), std::set<std::string>{"a.rep"});
    // Named by the file's whole path, "%" as "%25" and "/" as "%2F".
    std::string pathName;
    for (const char c : fs::absolute(file).lexically_normal().string())
        pathName += c == '%' ? std::string("%25") : c == '/' ? std::string("%2F") : std::string(1, c);
    EXPECT_NE(pathName.find("locked%252F%2Fa.rep"), std::string::npos) << pathName;
    const fs::path backups = state / "taldrin" / "backups";
    const std::string backup = backupNameOf(pathName, file);
    EXPECT_EQ(entries(backups), std::set<std::string>{backup});
    EXPECT_EQ(readFile(backups / backup), kOldBytes);
    struct stat info {};
    ::stat(backups.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    // The user opening the file learns of it; saving keeps it.
    const ChildOutcome next = runInChild([&] {
        const std::string refusal = prepare();
        if (!refusal.empty())
            return refusal;
        if (interruptedSaveBackups(file) != std::vector<fs::path>{backups / backup})
            return std::string("the backup is not found at open");
        save(file, "new\r\n");
        return std::string("saved");
    });
    EXPECT_EQ(next.report, "saved");
    EXPECT_EQ(readFile(file), "new\r\n");
    EXPECT_EQ(entries(backups), std::set<std::string>{backup});
}

TEST_F(InPlaceSaveKilled, LeavesABackupThatIsNeverTakenForAnotherFilesWithTheSameInodeOnAnotherFileSystem)
{
    // Two fresh file systems number their files alike: "m%2Fn/a.rep" on one
    // and "m/n/a.rep" on the other have equal inode numbers, and paths that
    // a "%" for "/" would name alike.
    const fs::path first = dir / "m%n", second = dir / "m" / "n";
    fs::create_directories(first);
    fs::create_directories(second);
    const fs::path state = dir / "saver-state";
    fs::create_directory(state);
    ::chmod(dir.c_str(), 0755);
    const ChildOutcome outcome = runInChild([&]() -> std::string {
        if (!canSwitchUsers() || !hideProc())  // hideProc gives the child a mount namespace of its own
            return kUnsupported + "cannot mount file systems";
        for (const fs::path& folder : {first, second}) {
            if (::mount("none", folder.c_str(), "tmpfs", 0, "mode=0755") != 0)
                return kUnsupported + "cannot mount a tmpfs";
            writeFile(folder / "a.rep", kOldBytes);
            (void)!::chown((folder / "a.rep").c_str(), kSaver, kSaverGroup);
            ::chmod(folder.c_str(), 0555);  // the backups go to the private folder
        }
        (void)!::chown(state.c_str(), kSaver, kSaverGroup);
        struct stat one {}, two {};
        ::stat((first / "a.rep").c_str(), &one);
        ::stat((second / "a.rep").c_str(), &two);
        if (one.st_ino != two.st_ino || one.st_dev == two.st_dev)
            return kUnsupported + "the two file systems numbered their files differently";
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        if (!becomeUser(kSaver, kSaverGroup))
            return kUnsupported + "cannot switch users";
        // Kill a save of the first file, then save the second one.
        if (killedSave(first / "a.rep").signal != SIGKILL)
            return "the save was not killed";
        const std::vector<fs::path> found = interruptedSaveBackups(first / "a.rep");
        if (found.size() != 1 || readFile(found.front()) != kOldBytes)
            return "the first file's backup is not found";
        if (!interruptedSaveBackups(second / "a.rep").empty())
            return "the first file's backup is taken for the second's";
        save(second / "a.rep", "new\r\n");
        if (interruptedSaveBackups(first / "a.rep") != found || readFile(found.front()) != kOldBytes)
            return "saving the second file removed the first one's backup";
        return "kept apart";
    });
    if (outcome.report.starts_with(kUnsupported))
        GTEST_SKIP() << outcome.report;
    EXPECT_EQ(outcome.report, "kept apart");
}

TEST_F(InPlaceSaveKilled, WhileASaveIsUnderWayItsBackupIsNotTakenForALeftover)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    fs::create_hard_link(file, dir / "b.rep");
    int started[2], finish[2];
    ASSERT_EQ(::pipe(started), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t saver = ::fork();
    if (saver == 0) {
        ::close(started[0]);
        ::close(finish[1]);
        saveFileSafely(file, [&](ByteSink& out) {
            out.write("new\r\n");
            (void)!::write(started[1], "s", 1);
            char go;
            (void)!::read(finish[0], &go, 1);
        });
        ::_exit(0);
    }
    ::close(started[1]);
    ::close(finish[0]);
    char ignored;
    ASSERT_EQ(::read(started[0], &ignored, 1), 1);
    EXPECT_EQ(entries().size(), 3u) << "the live save has its backup";
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{});
    ::close(finish[1]);
    int status = 0;
    ::waitpid(saver, &status, 0);
    EXPECT_EQ(readFile(file), "new\r\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", "b.rep"}));
}

namespace {

// A file name of `bytes` bytes made of two-byte characters (and one more
// byte when odd), so that a cut in the middle would split one.
std::string longName(std::size_t bytes)
{
    std::string name;
    while (name.size() + 2 <= bytes - 4)
        name += "ж";
    while (name.size() < bytes - 4)
        name += "x";
    return name + ".rep";
}

bool validUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

std::string hidingProc() { return hideProc() ? "" : kUnsupported + "cannot hide /proc"; }

class LongName : public TestFolder, public ::testing::WithParamInterface<std::size_t> {};

}  // namespace

TEST_P(LongName, GetsTemporariesAndBackupsWithWholeCharactersThatAreFoundAgain)
{
    const fs::path file = dir / longName(GetParam());
    writeFile(file, kOldBytes);
    // Killed once writing in place (a backup) and once replacing without
    // /proc (a named temporary).
    fs::create_hard_link(file, dir / "b.rep");
    ASSERT_EQ(killedSave(file).signal, SIGKILL);
    fs::remove(dir / "b.rep");
    const std::vector<fs::path> backups = interruptedSaveBackups(file);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readFile(backups.front()), kOldBytes);
    const ChildOutcome replacing = killedSave(file, hidingProc);
    std::set<std::string> left = entries();
    left.erase(file.filename().string());
    ASSERT_EQ(left.size(), replacing.report.starts_with(kUnsupported) ? 1u : 2u);
    std::set<std::string> temporaries;
    for (const std::string& name : left) {
        EXPECT_LE(name.size(), 255u) << name;
        EXPECT_TRUE(validUtf8(name)) << name;
        if (name.find(".taldrin-backup-") == std::string::npos)
            temporaries.insert(name);
    }
    // The next save removes the temporary when its name holds the file's
    // whole name; one cut short could be another file's and stays. The
    // backup stays for the user.
    save(file, "new\r\n");
    std::set<std::string> expected{file.filename().string(), backups.front().filename().string()};
    for (const std::string& name : temporaries)
        if (name.find(".taldrin-cut-") != std::string::npos)
            expected.insert(name);
    EXPECT_EQ(entries(), expected);
    EXPECT_EQ(interruptedSaveBackups(file), backups);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongName, ::testing::Values(100, 200, 254, 255),
                         [](const auto& info) { return std::to_string(info.param) + "_bytes"; });

namespace {

// Random kills during large saves. The defaults keep the test short; for a
// thorough run by hand, set TALDRIN_KILL_LINES (1000000 for a million
// nodes), TALDRIN_KILLS and TALDRIN_KILL_FOLDER (a tmpfs such as /dev/shm).
int fromEnvironment(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

std::string outlineOf(int lines, const std::string& word)
{
    std::string bytes;
    for (int i = 0; i < lines; ++i)
        bytes += std::string(static_cast<std::size_t>(i % 4), '\t') + word + " " + std::to_string(i) + "\r\n";
    return bytes;
}

struct KillRoad {
    const char* name;
    bool inPlace;
};

class SaveKilledAtRandom : public TestFolder, public ::testing::WithParamInterface<KillRoad> {};

// Runs a save of `content` in a child; kills it `after` from the moment it
// starts saving, or lets it end when `after` is negative. Returns how long
// the child took when it ended by itself.
std::chrono::nanoseconds saveInChild(const fs::path& file, const std::string& content, std::chrono::nanoseconds after)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        (void)!::write(ready[1], "r", 1);
        try {
            saveFileSafely(file, [&](ByteSink& out) {
                for (std::size_t at = 0; at < content.size(); at += 4096)
                    out.write(std::string_view(content).substr(at, 4096));
            });
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    char ignored;
    (void)!::read(ready[0], &ignored, 1);
    ::close(ready[0]);
    const auto started = std::chrono::steady_clock::now();
    if (after.count() >= 0) {
        const timespec wait{static_cast<time_t>(after.count() / 1'000'000'000), static_cast<long>(after.count() % 1'000'000'000)};
        ::nanosleep(&wait, nullptr);
        ::kill(pid, SIGKILL);
    }
    ::waitpid(pid, nullptr, 0);
    return std::chrono::steady_clock::now() - started;
}

}  // namespace

TEST_P(SaveKilledAtRandom, LeavesTheOldFileTheNewOneOrADamagedOneThatOpeningReportsWithTheOldContentWhole)
{
    const int lines = fromEnvironment("TALDRIN_KILL_LINES", 100'000);
    const int kills = fromEnvironment("TALDRIN_KILLS", 8);
    fs::path folder = dir;
    if (const char* other = std::getenv("TALDRIN_KILL_FOLDER"); other && *other) {
        std::string pattern = (fs::path(other) / "taldrin-kills-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    const std::string oldBytes = outlineOf(lines, "old");
    const std::string newBytes = outlineOf(lines * 3 / 4, "new");  // shorter: the cut matters too
    const fs::path file = folder / "a.rep";
    writeFile(file, oldBytes);
    if (GetParam().inPlace)
        fs::create_hard_link(file, folder / "b.rep");
    const auto before = entries(folder);

    // How long one whole save takes, and back to the old content.
    const auto whole = saveInChild(file, newBytes, std::chrono::nanoseconds(-1));
    ASSERT_EQ(readFile(file), newBytes);
    save(file, oldBytes);

    std::mt19937_64 random(std::random_device{}());
    int oldSeen = 0, newSeen = 0, reportedSeen = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const auto after = std::chrono::nanoseconds(
            std::uniform_int_distribution<std::int64_t>(0, whole.count() * 3 / 2)(random));
        SCOPED_TRACE("killed after " + std::to_string(after.count() / 1000) + " µs of " +
                     std::to_string(whole.count() / 1000));
        saveInChild(file, newBytes, after);
        // What opening the file shows the user: the backups it reports, then the content.
        const std::vector<fs::path> reported = interruptedSaveBackups(file);
        const std::string now = readFile(file);
        if (!reported.empty()) {
            ASSERT_EQ(reported.size(), 1u);
            ASSERT_TRUE(readFile(reported.front()) == oldBytes) << "the reported backup is not the old content";
            ++reportedSeen;
        } else if (now == oldBytes) {
            ++oldSeen;
        } else {
            ASSERT_TRUE(now == newBytes) << "the file is neither old nor new (" << now.size()
                                         << " bytes), and opening it reports no backup";
            ++newSeen;
        }
        if (!GetParam().inPlace) {
            EXPECT_TRUE(reported.empty()) << "replacing makes no backup";
        }
        // Saving again keeps the backup; the user removes it once the old
        // content is back in the file.
        save(file, oldBytes);
        EXPECT_EQ(interruptedSaveBackups(file), reported);
        for (const fs::path& backup : reported)
            fs::remove(backup);
        EXPECT_EQ(entries(folder), before);
    }
    std::cout << GetParam().name << ": " << kills << " kills during saves of " << lines << " lines ("
              << whole.count() / 1'000'000 << " ms each) left the old file " << oldSeen << " times, the new one "
              << newSeen << " times, a backup that opening reports " << reportedSeen << " times\n";
    if (folder != dir)
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Roads, SaveKilledAtRandom,
                         ::testing::Values(KillRoad{"replacing", false}, KillRoad{"in_place", true}),
                         [](const auto& info) { return std::string(info.param.name); });
