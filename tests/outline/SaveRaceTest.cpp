// A save never removes a file it did not read: what another program puts at
// the name while a save is under way stays, and the save says it failed.
#include "outline/Errors.h"
#include "outline/FileAccess.h"
#include "tests/outline/ChildProcess.h"
#include "tests/outline/FileSystemRules.h"
#include "tests/outline/TestFolder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct Race {
    const char* name;
    bool fileExisted;      // a new file's save, or one that replaces a file
    bool networkRules;     // no unnamed temporaries, locks by descriptor access
};
void PrintTo(const Race& r, std::ostream* os) { *os << r.name; }

class AnotherProgramMeanwhile : public TestFolder, public ::testing::WithParamInterface<Race> {
protected:
    void TearDown() override
    {
        rules::setNetworkRules(false);
        TestFolder::TearDown();
    }
};

}  // namespace

TEST_P(AnotherProgramMeanwhile, WritesTheNameAndItsFileStays)
{
    const Race& race = GetParam();
    const fs::path file = dir / "a.rep";
    if (race.fileExisted)
        writeFile(file, "old\r\n");
    rules::setNetworkRules(race.networkRules);
    // Once the save has written its new file, and before it takes the name,
    // another process saves there as most editors do: a file of its own
    // renamed over the name.
    rules::afterFlushing([&] {
        runInChild([&] {
            writeFile(dir / "theirs.new", "theirs\r\n");
            fs::rename(dir / "theirs.new", file);
            return std::string();
        });
    });
    EXPECT_THROW(saveFileSafely(file, [](ByteSink& out) { out.write("mine\r\n"); }), EFCreateError);
    EXPECT_EQ(readFile(file), "theirs\r\n");
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
    // The user's tree is still there to be saved again, now over their file.
    saveFileSafely(file, [](ByteSink& out) { out.write("mine\r\n"); });
    EXPECT_EQ(readFile(file), "mine\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, AnotherProgramMeanwhile,
                         ::testing::Values(Race{"new_file", false, false}, Race{"existing_file", true, false},
                                           Race{"new_file_network_rules", false, true},
                                           Race{"existing_file_network_rules", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });
