// A save keeps what the file it replaces is beyond its bytes: owner and
// group, permissions, extended attributes and access lists, the other names
// of a file with hard links. Saves by someone other than root run in a child
// process as that user.

#include "outline/FileAccess.h"
#include "tests/outline/ChildConditions.h"
#include "tests/outline/ChildProcess.h"
#include "tests/outline/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kOldBytes = "old content, longer than the new one\r\n\tand on two lines\r\n";
const std::string kNewBytes = "new\r\n\tcontent\r\n";

// What must stay the same across a save.
struct Identity {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::map<std::string, std::string> attributes;
    bool operator==(const Identity&) const = default;
};
void PrintTo(const Identity& id, std::ostream* os)
{
    *os << "owner " << id.owner << ", group " << id.group << ", mode " << std::oct << id.mode << std::dec
        << ", attributes";
    for (const auto& [name, value] : id.attributes)
        *os << " " << name << "(" << value.size() << " bytes)";
}

Identity identityOf(const fs::path& path)
{
    Identity id;
    struct stat info {};
    ::stat(path.c_str(), &info);
    id.owner = info.st_uid;
    id.group = info.st_gid;
    id.mode = info.st_mode & 07777;
    std::string names(4096, '\0');
    const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
    for (ssize_t at = 0; at < size;) {
        const std::string name = names.c_str() + at;
        at += static_cast<ssize_t>(name.size()) + 1;
        std::string value(4096, '\0');
        const ssize_t length = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(length < 0 ? 0 : static_cast<std::size_t>(length));
        id.attributes[name] = value;
    }
    return id;
}

ino_t inodeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

// An access list in the kernel's extended attribute form: the owner may
// read and write, user kOtherOwner and the group may read, and the mask and
// others have what is given.
std::string accessList(std::uint16_t mask = 4, std::uint16_t others = 0)
{
    std::string bytes;
    auto put32 = [&bytes](std::uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&bytes](std::uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    auto entry = [&](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
        put16(tag);
        put16(permissions);
        put32(id);
    };
    constexpr std::uint32_t kNone = 0xFFFFFFFF;
    put32(2);  // version
    entry(0x01, 6, kNone);        // the owner
    entry(0x02, 4, kOtherOwner);  // one named user
    entry(0x04, 4, kNone);        // the owning group
    entry(0x10, mask, kNone);     // the mask
    entry(0x20, others, kNone);   // others
    return bytes;
}

bool setAttribute(const fs::path& path, const std::string& name, const std::string& value)
{
    return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

struct Saver {
    uid_t uid;
    gid_t gid;
    std::vector<gid_t> groups;
    bool anyUnprivilegedUser = false;  // without root, the user running the test will do
};

// One kind of file to save over.
struct IdentityCase {
    const char* name;
    // Prepares the file in `dir` and returns its path; an empty path means
    // the file system lacks what the case needs.
    std::function<fs::path(const fs::path& dir)> prepare;
    std::optional<Saver> saver;  // another user, when the case is about one
    bool inPlace;                // the file's own inode keeps the new bytes
};
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class SaveIdentity : public TestFolder, public ::testing::WithParamInterface<IdentityCase> {};

}  // namespace

TEST_P(SaveIdentity, KeepsTheFileAsTheUserKnowsIt)
{
    const IdentityCase& c = GetParam();
    const bool switchUser = c.saver && canSwitchUsers();
    if (c.saver && !switchUser && !c.saver->anyUnprivilegedUser)
        GTEST_SKIP() << "saving as another user needs root";
    ::chmod(dir.c_str(), 0755);
    const fs::path file = c.prepare(dir);
    if (file.empty())
        GTEST_SKIP() << "the file system in " << dir << " lacks extended attributes of this kind";
    const fs::path folder = file.parent_path();
    // The saver's own state folder, for a backup its file's folder cannot take.
    const fs::path state = dir / "saver-state";
    fs::create_directory(state);
    if (switchUser)
        (void)!::chown(state.c_str(), c.saver->uid, c.saver->gid);
    const Identity before = identityOf(file);
    const ino_t inode = inodeOf(file);
    const auto entriesBefore = entries(folder);

    const ChildOutcome outcome = runInChild([&] {
        ::setenv("XDG_STATE_HOME", state.c_str(), 1);
        if (switchUser && !becomeUser(c.saver->uid, c.saver->gid, c.saver->groups))
            return kUnsupported + "cannot switch users";
        try {
            saveFileSafely(file, [](ByteSink& out) { out.write(kNewBytes); });
            return std::string("saved");
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    });
    if (outcome.report.starts_with(kUnsupported))
        GTEST_SKIP() << outcome.report;

    EXPECT_EQ(outcome.report, "saved");
    EXPECT_EQ(readFile(file), kNewBytes);
    EXPECT_EQ(identityOf(file), before);
    // Replacing gives a new inode; writing in place keeps it, and with it
    // every other name of the file.
    EXPECT_EQ(inodeOf(file) == inode, c.inPlace);
    EXPECT_EQ(entries(folder), entriesBefore);
    if (fs::exists(state / "taldrin" / "backups")) {
        EXPECT_EQ(entries(state / "taldrin" / "backups"), std::set<std::string>{}) << "the backup goes after the save";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SaveIdentity,
    ::testing::Values(
        IdentityCase{"own_file_is_replaced_with_its_permissions",
                     [](const fs::path& d) {
                         writeFile(d / "a.rep", kOldBytes);
                         ::chmod((d / "a.rep").c_str(), 0604);
                         return d / "a.rep";
                     },
                     std::nullopt, false},
        IdentityCase{"attributes_and_access_list_go_to_the_new_file",
                     [](const fs::path& d) {
                         writeFile(d / "a.rep", kOldBytes);
                         if (!setAttribute(d / "a.rep", "user.taldrin.note", "kept") ||
                             !setAttribute(d / "a.rep", "system.posix_acl_access", accessList()))
                             return fs::path();
                         return d / "a.rep";
                     },
                     std::nullopt, false},
        IdentityCase{"folder_default_access_list_stays_off_a_file_without_one",
                     [](const fs::path& d) {
                         // As `setfacl -d -m u:<other>:r` on the folder after the file was made.
                         writeFile(d / "a.rep", kOldBytes);
                         ::chmod((d / "a.rep").c_str(), 0640);
                         if (!setAttribute(d, "system.posix_acl_default", accessList()))
                             return fs::path();
                         return d / "a.rep";
                     },
                     std::nullopt, false},
        IdentityCase{"other_owner_is_given_back_by_root",
                     [](const fs::path& d) {
                         writeFile(d / "a.rep", kOldBytes);
                         (void)!::chown((d / "a.rep").c_str(), kOtherOwner, kSharedGroup);
                         return d / "a.rep";
                     },
                     std::nullopt, false},
        IdentityCase{"hard_links_keep_sharing_the_content",
                     [](const fs::path& d) {
                         writeFile(d / "a.rep", kOldBytes);
                         fs::create_hard_link(d / "a.rep", d / "b.rep");
                         return d / "a.rep";
                     },
                     std::nullopt, true},
        IdentityCase{"group_shared_file_of_another_owner",
                     [](const fs::path& d) {
                         fs::create_directory(d / "shared");
                         ::chmod((d / "shared").c_str(), 0777);
                         writeFile(d / "shared" / "a.rep", kOldBytes);
                         (void)!::chown((d / "shared" / "a.rep").c_str(), kOtherOwner, kSharedGroup);
                         ::chmod((d / "shared" / "a.rep").c_str(), 0664);
                         return d / "shared" / "a.rep";
                     },
                     Saver{kSaver, kSaverGroup, {kSharedGroup}}, true},
        IdentityCase{"writable_file_in_a_folder_without_the_right_to_create_files",
                     [](const fs::path& d) {
                         fs::create_directory(d / "locked");
                         writeFile(d / "locked" / "a.rep", kOldBytes);
                         (void)!::chown((d / "locked" / "a.rep").c_str(), kSaver, kSaverGroup);
                         ::chmod((d / "locked").c_str(), 0555);
                         return d / "locked" / "a.rep";
                     },
                     Saver{kSaver, kSaverGroup, {}, true}, true},
        IdentityCase{"attribute_the_saver_may_not_set",
                     [](const fs::path& d) {
                         fs::create_directory(d / "own");
                         (void)!::chown((d / "own").c_str(), kSaver, kSaverGroup);
                         writeFile(d / "own" / "a.rep", kOldBytes);
                         (void)!::chown((d / "own" / "a.rep").c_str(), kSaver, kSaverGroup);
                         // Only a privileged process may set security attributes.
                         if (!setAttribute(d / "own" / "a.rep", "security.taldrin", "label"))
                             return fs::path();
                         return d / "own" / "a.rep";
                     },
                     Saver{kSaver, kSaverGroup, {}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// One kind of folder a new file is saved into.
struct NewFileCase {
    const char* name;
    // Prepares the folder; false when the file system lacks what it needs.
    std::function<bool(const fs::path& folder)> prepare;
};
void PrintTo(const NewFileCase& c, std::ostream* os) { *os << c.name; }

class NewFileAccess : public TestFolder, public ::testing::WithParamInterface<NewFileCase> {};

}  // namespace

TEST_P(NewFileAccess, IsWhatAnyProgramsNewFileGetsInTheFolder)
{
    // Written private, a new file is then given what the folder and the
    // creation mask give any file made there with the usual 0666.
    if (!GetParam().prepare(dir))
        GTEST_SKIP() << "the file system in " << dir << " lacks access lists";
    const mode_t mask = ::umask(027);
    const int made = ::open((dir / "made-by-another-program").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    saveFileSafely(dir / "a.rep", [](ByteSink& out) { out.write(kNewBytes); });
    ::umask(mask);
    ASSERT_GE(made, 0);
    ::close(made);
    EXPECT_EQ(identityOf(dir / "a.rep"), identityOf(dir / "made-by-another-program"));
}

INSTANTIATE_TEST_SUITE_P(Table, NewFileAccess,
                         ::testing::Values(NewFileCase{"creation_mask", [](const fs::path&) { return true; }},
                                           NewFileCase{"folder_default_access_list",
                                                       [](const fs::path& d) {
                                                           // Wider than the creation mask lets a file be.
                                                           return setAttribute(d, "system.posix_acl_default",
                                                                               accessList(6, 4));
                                                       }}),
                         [](const auto& info) { return std::string(info.param.name); });
