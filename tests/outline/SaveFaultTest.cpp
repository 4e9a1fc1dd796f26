// Every write, flush and truncation a save makes fails in turn, once or from
// then on (as on a dying disk): whatever fails, the file is the old one or
// the new one, or the message says that the file is damaged and names the
// backup, which holds the old content whole and stays.

#include "outline/FileAccess.h"
#include "tests/outline/FaultySystemCalls.h"
#include "tests/outline/TestFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string lines(const std::string& word, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += (i % 3 ? "\t" : "") + word + " " + std::to_string(i) + "\r\n";
    return bytes;
}

// Larger than the file sink's buffer, so that writing takes several calls.
const std::string kOld = lines("old", 40'000);
const std::string kShorter = lines("new", 5'000);
const std::string kLonger = lines("newer", 60'000);

// Which content a file holds, in a word a failure message can show.
std::string nameOf(const std::string& bytes)
{
    if (bytes == kOld)
        return "old";
    if (bytes == kShorter)
        return "shorter new";
    if (bytes == kLonger)
        return "longer new";
    const std::size_t nul = bytes.find('\0');
    return std::to_string(bytes.size()) + " other bytes" +
           (nul == std::string::npos ? "" : ", a NUL at " + std::to_string(nul));
}

std::string contentOf(const fs::path& path) { return nameOf(readFile(path)); }

struct FaultCase {
    const char* name;
    bool inPlace;  // a second hard link makes the save write into the file
    unsigned calls;
    bool fromThenOn;
    const std::string* content;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class SaveFault : public TestFolder, public ::testing::WithParamInterface<FaultCase> {};

std::string messageOf(const fs::path& file, const std::string& content)
{
    try {
        // In small pieces, as the outline writer gives them.
        saveFileSafely(file, [&](ByteSink& out) {
            for (std::size_t at = 0; at < content.size(); at += 1000)
                out.write(std::string_view(content).substr(at, 1000));
        });
        return "saved";
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace

TEST_P(SaveFault, LeavesTheOldFileTheNewOneOrTheOldContentInTheBackup)
{
    const FaultCase& c = GetParam();
    const fs::path file = dir / "a.rep";
    writeFile(file, kOld);
    if (c.inPlace)
        fs::create_hard_link(file, dir / "b.rep");
    const auto before = entries();
    const std::string& content = *c.content;

    int failAt = 1;
    for (;; ++failAt) {
        SCOPED_TRACE("call " + std::to_string(failAt) + " fails");
        faults::setPlan({c.calls, failAt, c.fromThenOn, EIO});
        const std::string message = messageOf(file, content);
        const bool failed = faults::failed();
        faults::setPlan({});
        if (message == "saved") {
            EXPECT_EQ(contentOf(file), nameOf(content));
        } else if (message == "Cannot create file " + file.string()) {
            EXPECT_EQ(contentOf(file), "old") << "nothing written before the failure";
            EXPECT_EQ(entries(), before);
        } else if (message == "Cannot write file " + file.string()) {
            EXPECT_EQ(contentOf(file), "old") << "the old content is put back";
            EXPECT_EQ(entries(), before) << "and the backup goes";
        } else {
            // Putting it back failed too: the message says so and names the
            // backup beside the file, which holds the old content.
            ASSERT_TRUE(c.inPlace && c.fromThenOn) << message;
            auto left = entries();
            for (const std::string& name : before)
                left.erase(name);
            ASSERT_EQ(left.size(), 1u);
            const fs::path backup = dir / *left.begin();
            EXPECT_EQ(message, "Cannot write file " + file.string() +
                                   ". Файл повреждён; его прежнее содержимое сохранено в " + backup.string());
            EXPECT_EQ(contentOf(backup), "old");
            EXPECT_EQ(interruptedSaveBackups(file), std::vector<fs::path>{backup});
            // The next save keeps it: only the user may let it go.
            faults::setPlan({});
            ASSERT_EQ(messageOf(file, kOld), "saved");
            EXPECT_EQ(contentOf(backup), "old");
            fs::remove(backup);
        }
        if (c.inPlace) {
            EXPECT_EQ(contentOf(dir / "b.rep"), contentOf(file)) << "both names keep one file";
        }
        // The next save that succeeds leaves the file and nothing else.
        ASSERT_EQ(messageOf(file, kOld), "saved");
        EXPECT_EQ(entries(), before);
        if (!failed)
            break;  // every call of the kind has failed once
    }
    EXPECT_GT(failAt, 1) << "the save made calls of this kind";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveFault,
    ::testing::Values(
        FaultCase{"replacing_write", false, faults::kWrite, false, &kLonger},
        FaultCase{"replacing_flush", false, faults::kFlush, false, &kLonger},
        FaultCase{"in_place_shorter_write", true, faults::kWrite, false, &kShorter},
        FaultCase{"in_place_shorter_flush", true, faults::kFlush, false, &kShorter},
        FaultCase{"in_place_shorter_truncate", true, faults::kTruncate, false, &kShorter},
        FaultCase{"in_place_longer_write", true, faults::kWrite, false, &kLonger},
        FaultCase{"in_place_longer_flush", true, faults::kFlush, false, &kLonger},
        FaultCase{"in_place_longer_truncate", true, faults::kTruncate, false, &kLonger},
        FaultCase{"in_place_shorter_every_call_from_one_on", true, faults::kWrite | faults::kFlush | faults::kTruncate,
                  true, &kShorter},
        FaultCase{"in_place_longer_every_call_from_one_on", true, faults::kWrite | faults::kFlush | faults::kTruncate,
                  true, &kLonger},
        FaultCase{"in_place_every_call_once", true, faults::kWrite | faults::kFlush | faults::kTruncate, false,
                  &kShorter}),
    [](const auto& info) { return std::string(info.param.name); });
