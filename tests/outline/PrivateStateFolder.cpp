/*
 * Gives the whole test program one temporary state folder. A global gtest environment creates it
 * and points XDG_STATE_HOME at it before the first test, then deletes it after the last. The free
 * functions derive their paths from the same static, so their answers count only while tests run.
 */
#include "tests/outline/PrivateStateFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

fs::path& stateFolder()
{
    static fs::path folder;
    return folder;
}

class PrivateStateFolder : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "taldrin-state-XXXXXX").string();
        // mkdtemp fills in the X's in place, so only afterwards is pattern the real path.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        stateFolder() = pattern;
        ::setenv("XDG_STATE_HOME", pattern.c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(stateFolder(), ignored);
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new PrivateStateFolder);

}  // namespace

fs::path privateBackupFolderPath() { return stateFolder() / "taldrin" / "backups"; }

std::set<std::string> privateBackups()
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(privateBackupFolderPath(), error))
        names.insert(entry.path().filename().string());
    return names;
}
