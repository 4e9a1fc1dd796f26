// Opening and saving on file systems with the rules of NFS and SMB (locks
// by descriptor access, no unnamed files), and what a save creates is never
// readable by anyone the file itself does not let read it.
#include "outline/Errors.h"
#include "outline/FileAccess.h"
#include "tests/outline/ChildProcess.h"
#include "tests/outline/FileSystemRules.h"
#include "tests/outline/TestFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

void save(const fs::path& path, const std::string& bytes)
{
    saveFileSafely(path, [&](ByteSink& out) { out.write(bytes); });
}

std::string load(const fs::path& path)
{
    ExclusiveInputFile file(path);
    const ByteBuffer bytes = file.readAll();
    return std::string(bytes.data(), bytes.size());
}

mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A file name of a backup as a save writing into the file itself leaves it
// when it is killed.
std::string backupNameOf(const fs::path& file)
{
    struct stat info {};
    ::stat(file.c_str(), &info);
    return file.filename().string() + ".taldrin-backup-" + std::to_string(info.st_dev) + "-" +
           std::to_string(info.st_ino);
}

class UnderNetworkRules : public TestFolder {
protected:
    void SetUp() override
    {
        TestFolder::SetUp();
        rules::setNetworkRules(true);
        rules::takeModesSeen();
    }
    void TearDown() override
    {
        rules::setNetworkRules(false);
        TestFolder::TearDown();
    }
};

}  // namespace

TEST_F(UnderNetworkRules, FilesAreCreatedReplacedWrittenInPlaceAndOpened)
{
    const fs::path file = dir / "a.rep";
    save(file, "first\r\n");
    save(file, "second\r\n");  // replaced by a new file
    EXPECT_EQ(load(file), "second\r\n");
    // A file with a second name is written into; its old content goes to a
    // backup first, which goes again.
    fs::create_hard_link(file, dir / "other-name.rep");
    save(file, "third\r\n");
    EXPECT_EQ(load(dir / "other-name.rep"), "third\r\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", "other-name.rep"}));
}

TEST_F(UnderNetworkRules, AFileAnotherTaldrinIsSavingCanBeNeitherOpenedNorSaved)
{
    const fs::path file = dir / "a.rep";
    save(file, "mine\r\n");
    LockHolder saving(file);
    ASSERT_TRUE(saving.holding());
    EXPECT_THROW(load(file), EFOpenError);
    EXPECT_THROW(save(file, "theirs\r\n"), EFCreateError);
    EXPECT_EQ(readFile(file), "mine\r\n");
}

TEST_F(UnderNetworkRules, TheBackupOfACutShortSaveIsReportedAndItsTemporaryRemoved)
{
    const fs::path file = dir / "a.rep";
    save(file, "whole\r\n");
    const std::string backup = backupNameOf(file);
    writeFile(dir / backup, "whole\r\n");
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{dir / backup});

    // A temporary a killed save left is named after the file and its own inode.
    writeFile(dir / "left", "half");
    struct stat left {};
    ::stat((dir / "left").c_str(), &left);
    const std::string leftover = ".a.rep.taldrin-" + std::to_string(left.st_ino) + ".tmp";
    fs::rename(dir / "left", dir / leftover);
    save(file, "new\r\n");
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", backup}));
}

TEST_F(UnderNetworkRules, NothingASaveCreatesIsReadableByOthersBeforeTheFileIs)
{
    const fs::path file = dir / "private.rep";
    writeFile(file, "secret\r\n");
    ::chmod(file.c_str(), 0600);
    rules::takeModesSeen();
    save(file, "new secret\r\n");
    fs::create_hard_link(file, dir / "second-name.rep");
    save(file, "newer secret\r\n");  // in place, through a backup
    const std::vector<mode_t> seen = rules::takeModesSeen();
    ASSERT_FALSE(seen.empty());
    for (const mode_t mode : seen)
        EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
    EXPECT_EQ(modeOf(file), 0600u);

    // A new file is private while it is written, and then gets what any new
    // file in the folder gets.
    const mode_t mask = ::umask(027);
    save(dir / "new.rep", "new\r\n");
    ::umask(mask);
    const std::vector<mode_t> made = rules::takeModesSeen();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.front(), 0600u) << "as it was created";
    EXPECT_EQ(made.back(), 0640u) << "as it was named";
    EXPECT_EQ(modeOf(dir / "new.rep"), 0640u);
}
