// ReplaceFileW failing at each of its steps, the failing one linked in place
// of the file layer's (ld --wrap=taldrin_replace_file): the file is the old
// one again, or, where the old file cannot go back, the save says so and
// the old content is whole in the backup, which stays and is found.
#include "outline/FileAccess.h"

#include "outline/Errors.h"
#include "tests/outline/WinTestFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kOldBytes = "old content\r\n\tthat a failed save must keep\r\n";
const std::string kNewBytes = "new content\r\n";

enum class Fault {
    none,
    beforeAnything,      // nothing renamed (ERROR_UNABLE_TO_MOVE_REPLACEMENT)
    halfway,             // the old file renamed to the backup name, the new one not moved
    halfwayUnsaid,       // the same with another error code
    halfwayNameTaken,    // the same, and something takes the file's name meanwhile
};
Fault fault = Fault::none;

}  // namespace

extern "C" BOOL __real_taldrin_replace_file(const wchar_t* replaced, const wchar_t* replacement,
                                            const wchar_t* backup);

extern "C" BOOL __wrap_taldrin_replace_file(const wchar_t* replaced, const wchar_t* replacement,
                                            const wchar_t* backup)
{
    switch (fault) {
    case Fault::none:
        return __real_taldrin_replace_file(replaced, replacement, backup);
    case Fault::beforeAnything:
        ::SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
        return FALSE;
    case Fault::halfway:
    case Fault::halfwayUnsaid:
    case Fault::halfwayNameTaken:
        if (!::MoveFileExW(replaced, backup, 0))
            return FALSE;
        if (fault == Fault::halfwayNameTaken)
            ::CreateDirectoryW(replaced, nullptr);
        ::SetLastError(fault == Fault::halfwayUnsaid ? ERROR_ACCESS_DENIED : ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
        return FALSE;
    }
    return FALSE;
}

namespace {

struct FaultCase {
    const char* name;
    Fault fault;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class WinReplaceFault : public WinTestFolder, public ::testing::WithParamInterface<FaultCase> {
protected:
    void TearDown() override
    {
        fault = Fault::none;
        WinTestFolder::TearDown();
    }
};

using WinReplaceDamage = WinReplaceFault;

}  // namespace

TEST_P(WinReplaceFault, TheOldFileIsPutBack)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    fault = GetParam().fault;
    try {
        save(file, kNewBytes);
        FAIL() << "the save went through";
    } catch (const EFDamagedError& e) {
        FAIL() << e.what();
    } catch (const EFWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write file " + utf8(file));
    }
    fault = Fault::none;
    EXPECT_EQ(load(file), kOldBytes);
    EXPECT_EQ(entries(), std::set<std::string>{"a.rep"});
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{});
    save(file, kNewBytes);
    EXPECT_EQ(load(file), kNewBytes);
}

INSTANTIATE_TEST_SUITE_P(Table, WinReplaceFault,
    ::testing::Values(FaultCase{"before_anything", Fault::beforeAnything},
                      FaultCase{"halfway", Fault::halfway},
                      FaultCase{"halfway_with_another_error", Fault::halfwayUnsaid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WinReplaceDamage, AnOldFileThatCannotGoBackIsReportedAndKeptInTheBackup)
{
    const fs::path file = dir / "a.rep";
    writeFile(file, kOldBytes);
    const fs::path backup = dir / ("a.rep.taldrin-backup-" + idText(file));
    fault = Fault::halfwayNameTaken;
    try {
        save(file, kNewBytes);
        FAIL() << "the save went through";
    } catch (const EFDamagedError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write file " + utf8(file) +
                                             ". Файл повреждён; его прежнее содержимое сохранено в " +
                                             utf8(backup));
    }
    fault = Fault::none;
    EXPECT_EQ(readFile(backup), kOldBytes);
    EXPECT_EQ(entries(), (std::set<std::string>{"a.rep", utf8(backup.filename())}));
    EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{backup});
}
