// A save writing into the file itself (taken here for a file with a second
// hard link) is killed: the old content is whole in the file's backup,
// beside it or in the private folder, and the next save that succeeds
// removes the backup. Random kills during large saves on both roads leave
// the old file, the new one, or the old content in the backup.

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
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kOldBytes = "old content\r\n\tthat a killed save must keep\r\n";
const std::string kNewBlock(4096, 'n');

ino_t inodeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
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

TEST_F(InPlaceSaveKilled, LeavesTheOldContentInABackupBesideTheFileUntilASaveSucceeds)
{
    const bool folderAccessList = giveFolderADefaultAccessList(dir);
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    ::chmod(file.c_str(), 0640);
    fs::create_hard_link(file, dir / "b.rep");
    const std::string backup = "a.rep.taldrin-backup-" + std::to_string(inodeOf(file));

    ASSERT_EQ(killedSave(file).signal, SIGKILL);
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", "b.rep", backup}));
    EXPECT_EQ(readFile(dir / backup), kOldBytes);
    struct stat info {};
    ::stat((dir / backup).c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "only the saver may read the backup";
    if (folderAccessList) {
        EXPECT_FALSE(hasAccessList(dir / backup)) << "the folder's default access list stays off the backup";
    }

    // A second killed save keeps the first backup, the one whole old content.
    ASSERT_EQ(killedSave(file).signal, SIGKILL);
    EXPECT_EQ(readFile(dir / backup), kOldBytes);
    EXPECT_EQ(entries().size(), 4u);
    EXPECT_TRUE(entries().contains(backup + "-1"));

    save(file, "new\r\n");
    EXPECT_EQ(readFile(dir / "b.rep"), "new\r\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", "b.rep"}));
}

TEST_F(InPlaceSaveKilled, InAFolderWithoutTheRightToCreateFilesLeavesTheBackupInThePrivateFolder)
{
    // Root may create files in any folder: the save runs as another user.
    const bool switchUser = canSwitchUsers();
    ::chmod(dir.c_str(), 0755);
    const fs::path folder = dir / "locked";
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
    // Named by the file's whole path, "/" as "%".
    std::string pathName = fs::absolute(file).lexically_normal().string();
    std::replace(pathName.begin(), pathName.end(), '/', '%');
    const fs::path backups = state / "taldrin" / "backups";
    const std::string backup = pathName + ".taldrin-backup-" + std::to_string(inodeOf(file));
    EXPECT_EQ(entries(backups), std::set<std::string>{backup});
    EXPECT_EQ(readFile(backups / backup), kOldBytes);
    struct stat info {};
    ::stat(backups.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    const ChildOutcome next = runInChild([&] {
        const std::string refusal = prepare();
        if (!refusal.empty())
            return refusal;
        save(file, "new\r\n");
        return std::string("saved");
    });
    EXPECT_EQ(next.report, "saved");
    EXPECT_EQ(readFile(file), "new\r\n");
    EXPECT_EQ(entries(backups), std::set<std::string>{});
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

TEST_P(LongName, GetsTemporariesAndBackupsWithWholeCharactersThatTheNextSaveRemoves)
{
    const fs::path file = dir / longName(GetParam());
    writeFile(file, kOldBytes);
    // Killed once writing in place (a backup) and once replacing without
    // /proc (a named temporary).
    fs::create_hard_link(file, dir / "b.rep");
    ASSERT_EQ(killedSave(file).signal, SIGKILL);
    fs::remove(dir / "b.rep");
    const ChildOutcome replacing = killedSave(file, hidingProc);
    std::set<std::string> left = entries();
    left.erase(file.filename().string());
    ASSERT_EQ(left.size(), replacing.report.starts_with(kUnsupported) ? 1u : 2u);
    for (const std::string& name : left) {
        EXPECT_LE(name.size(), 255u) << name;
        EXPECT_TRUE(validUtf8(name)) << name;
        EXPECT_TRUE(name.find("taldrin-backup-") != std::string::npos || name.find(".taldrin-") != std::string::npos)
            << name;
    }
    save(file, "new\r\n");
    EXPECT_EQ(entries(), std::set<std::string>{file.filename().string()});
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

TEST_P(SaveKilledAtRandom, LeavesTheOldFileTheNewOneOrTheOldContentInTheBackup)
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
    int oldSeen = 0, newSeen = 0, backupSeen = 0;
    for (int kill = 0; kill < kills; ++kill) {
        const auto after = std::chrono::nanoseconds(
            std::uniform_int_distribution<std::int64_t>(0, whole.count() * 3 / 2)(random));
        SCOPED_TRACE("killed after " + std::to_string(after.count() / 1000) + " µs of " +
                     std::to_string(whole.count() / 1000));
        saveInChild(file, newBytes, after);
        const std::string now = readFile(file);
        auto left = entries(folder);
        for (const std::string& name : before)
            left.erase(name);
        std::string backup;
        for (const std::string& name : left)
            if (name.starts_with("a.rep.taldrin-backup-"))
                backup = name;
        if (now == oldBytes) {
            ++oldSeen;
        } else if (now == newBytes) {
            ++newSeen;
        } else {
            ASSERT_FALSE(backup.empty()) << "the file is neither old nor new (" << now.size() << " bytes), and no backup";
            ASSERT_TRUE(readFile(folder / backup) == oldBytes) << "the backup is not the old content";
            ++backupSeen;
        }
        if (!GetParam().inPlace) {
            EXPECT_TRUE(backup.empty()) << "replacing makes no backup";
        }
        // The next save removes whatever the killed one left.
        save(file, oldBytes);
        EXPECT_EQ(entries(folder), before);
    }
    std::cout << GetParam().name << ": " << kills << " kills during saves of " << lines << " lines ("
              << whole.count() / 1'000'000 << " ms each) left the old file " << oldSeen << " times, the new one "
              << newSeen << " times, the old content in the backup " << backupSeen << " times\n";
    if (folder != dir)
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Roads, SaveKilledAtRandom,
                         ::testing::Values(KillRoad{"replacing", false}, KillRoad{"in_place", true}),
                         [](const auto& info) { return std::string(info.param.name); });
