// Saves killed at random moments on Windows (TerminateProcess, as the task
// manager ends a program): every time, the file is whole, old or new, or it
// is missing and a backup that the next open reports holds an old content
// whole; no backup is ever anything else.
//   TALDRIN_KILLS (8) kills of saves of TALDRIN_KILL_LINES (100000) lines.
#include "outline/FileAccess.h"

#include "tests/outline/WinSaveChild.h"
#include "tests/outline/WinTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace {

int setting(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// The saving child beside this test program.
std::wstring childProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return (fs::path(path).parent_path() / "outline_save_child.exe").native();
}

class Child {
public:
    Child(const fs::path& file, int lines, int first)
    {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        started_ = ::CreateEventW(&inherit, TRUE, FALSE, nullptr);
        std::wstring command = L"\"" + childProgram() + L"\" \"" + file.native() + L"\" " + std::to_wstring(lines) +
                               L" " + std::to_wstring(first) + L" " +
                               std::to_wstring(reinterpret_cast<std::intptr_t>(started_));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        running_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                    &process_);
    }
    ~Child()
    {
        if (running_) {
            ::TerminateProcess(process_.hProcess, 9);
            ::WaitForSingleObject(process_.hProcess, INFINITE);
            ::CloseHandle(process_.hProcess);
            ::CloseHandle(process_.hThread);
        }
        ::CloseHandle(started_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool waitStarted() const
    {
        return running_ && ::WaitForSingleObject(started_, 60'000) == WAIT_OBJECT_0;
    }
    /// Empty while the child runs, else how it ended.
    std::string ended() const
    {
        DWORD code = 0;
        if (::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            return {};
        ::GetExitCodeProcess(process_.hProcess, &code);
        return "the child ended by itself with " + std::to_string(code);
    }

private:
    HANDLE started_ = nullptr;
    PROCESS_INFORMATION process_{};
    BOOL running_ = FALSE;
};

class WinSaveKilled : public WinTestFolder {};

}  // namespace

TEST_F(WinSaveKilled, AtRandomLeavesTheOldFileTheNewOneOrAReportedBackup)
{
    const int kills = setting("TALDRIN_KILLS", 8);
    const int lines = setting("TALDRIN_KILL_LINES", 100'000);
    const std::map<std::string, std::string> known = {{childContent(0, lines), "old"},
                                                      {childContent(1, lines), "new"}};
    const auto nameOf = [&](const std::string& bytes) {
        const auto it = known.find(bytes);
        return it == known.end() ? std::to_string(bytes.size()) + " other bytes" : it->second;
    };
    // What a kill left: every backup and the file, if there, whole.
    const auto inspect = [&](const fs::path& file, const std::vector<fs::path>& backups, int kill) {
        for (const fs::path& backup : backups) {
            const std::string content = nameOf(readFile(backup));
            EXPECT_TRUE(content == "old" || content == "new") << "kill " << kill << ": backup holds " << content;
        }
        std::error_code missing;
        if (!fs::exists(file, missing)) {
            EXPECT_FALSE(backups.empty()) << "kill " << kill << ": the file is gone and no backup reported";
            return std::string("backup only");
        }
        const std::string content = nameOf(load(file));
        EXPECT_TRUE(content == "old" || content == "new") << "kill " << kill << ": the file holds " << content;
        return backups.empty() ? content : content + " with a backup";
    };
    const fs::path file = dir / "life.rep";
    writeFile(file, childContent(0, lines));
    std::mt19937 random(20261217);
    std::map<std::string, int> outcomes;
    for (int kill = 0; kill < kills; ++kill) {
        {
            // Either content first, and a kill within the first few saves.
            Child child(file, lines, kill % 2);
            ASSERT_TRUE(child.waitStarted()) << "kill " << kill;
            ::Sleep(std::uniform_int_distribution<DWORD>(0, 1000)(random));
            ASSERT_EQ(child.ended(), "") << "kill " << kill;
        }  // terminated here
        const std::vector<fs::path> backups = interruptedSaveBackups(file);
        try {
            ++outcomes[inspect(file, backups, kill)];
        } catch (const std::exception& e) {
            ADD_FAILURE() << "kill " << kill << ": " << e.what();
        }
        // Nothing else is left but temporaries of the file, which the next
        // save removes.
        for (const std::string& name : entries())
            EXPECT_TRUE(name == "life.rep" || name.starts_with("life.rep.taldrin-backup-") ||
                        name.starts_with(".life.rep.taldrin-"))
                << "kill " << kill << ": " << name;
        // The user puts a missing file back from its backup and removes the
        // backups, so that every round starts from a whole file.
        std::error_code missing;
        if (!backups.empty() && !fs::exists(file, missing)) {
            ASSERT_TRUE(::MoveFileW(backups.front().c_str(), file.c_str())) << "kill " << kill;
        }
        for (const fs::path& backup : backups)
            fs::remove(backup, missing);
    }
    std::string summary;
    for (const auto& [outcome, count] : outcomes)
        summary += outcome + ": " + std::to_string(count) + "; ";
    RecordProperty("outcomes", summary);
    std::printf("%d kills on %d lines: %s\n", kills, lines, summary.c_str());
}
