/*
 * Tests reading outline bytes into a tree and writing a tree as bytes, in memory and without
 * files. Short cases build trees from indented text and dump them as such text again, so the
 * expected trees can be read in the tables. Larger ones strain the scan for line ends, deep chains
 * and the tree's storage, and compare whole outputs or counts that follow from how the input is
 * made. An observer that counts calls shows that a read is announced as one batch.
 */
#include "outline/OutlineReader.h"
#include "outline/OutlineWriter.h"

#include "outline/Cp1251.h"
#include "outline/Errors.h"
#include "tests/outline/SmallStack.h"
#include "tests/outline/TreeText.h"

#include "outline/LargeBlocks.h"

#include <gtest/gtest.h>

#include <random>

using treetext::build;
using treetext::dump;

namespace {

// "Школа / 1 класс / Учитель / Двор / Институт" in Windows-1251.
const std::string kSchool = "\xD8\xEA\xEE\xEB\xE0";
const std::string kClass1 = "1 \xEA\xEB\xE0\xF1\xF1";
const std::string kTeacher = "\xD3\xF7\xE8\xF2\xE5\xEB\xFC";
const std::string kYard = "\xC4\xE2\xEE\xF0";
const std::string kInstitute = "\xC8\xED\xF1\xF2\xE8\xF2\xF3\xF2";

std::string repeat(std::string_view s, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += s;
    return out;
}

std::string schoolTree()
{
    return kSchool + "\n  " + kClass1 + "\n    " + kTeacher + "\n  " + kYard + "\n" + kInstitute + "\n";
}

// Reads `bytes` into a tree; returns the error message, or "" when none.
std::string readInto(RecollectionTree& tree, std::string_view bytes)
{
    // Only a level error becomes text; another exception, such as the one for a refused node,
    // passes through and fails the calling test.
    try {
        ReadOutline(tree, bytes);
        return "";
    } catch (const ETreeViewError& e) {
        return e.what();
    }
}

// Counts batches apart from changes to single nodes, so a test can tell a read announced as a
// whole from one announced node by node.
class CountingObserver : public TreeObserver {
public:
    int batchesBegun = 0;
    int batchesEnded = 0;
    int nodeEvents = 0;
    void beginBatch() override { ++batchesBegun; }
    void endBatch() override { ++batchesEnded; }
    void beginInsert(NodeId, std::size_t) override { ++nodeEvents; }
    void beginRemove(NodeId, std::size_t) override { ++nodeEvents; }
    void textChanged(NodeId) override { ++nodeEvents; }
};

}  // namespace

TEST(OutlineFormat, TheFortyFiveByteExampleBothWays)
{
    RecollectionTree tree;
    build(tree, schoolTree());
    // The five lines take 7, 10, 11, 7 and 10 bytes, tabs and line ends included, which makes 45.
    const std::string expected = kSchool + "\r\n\t" + kClass1 + "\r\n\t\t" + kTeacher + "\r\n\t" + kYard + "\r\n" +
                                 kInstitute + "\r\n";
    const std::string bytes = WriteOutline(tree);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), 45u);
    EXPECT_NE(bytes.find("\x09\x09\xD3\xF7\xE8\xF2\xE5\xEB\xFC\x0D\x0A"), std::string::npos);

    RecollectionTree back;
    EXPECT_EQ(readInto(back, bytes), "");
    EXPECT_EQ(dump(back), schoolTree());
}

TEST(OutlineFormat, TheReadingExampleStopsAtTheLevelErrorWithThePartialTree)
{
    // The first six lines are at levels 0, 1, 2, 1, 0 and 2, a space counting like a tab. The
    // sixth jumps from 0 to 2, so the read stops there and the seventh is not added.
    const std::string bytes = "\xC0\r\n \xC1\r\n\t \xC2\r\n\t\xC3\r\n\xC4\r\n\t\t\xC5\r\n\xC6\r\n";  // А Б В Г Д Е Ж
    RecollectionTree tree;
    EXPECT_EQ(readInto(tree, bytes), "Invalid level (2) for item \"Е\"");
    // The tree holds Windows-1251 bytes while the message is already UTF-8, so only the dump is
    // converted.
    EXPECT_EQ(cp1251::toUtf8(dump(tree)), "А\n  Б\n    В\n  Г\nД\n");
}

TEST(OutlineFormat, WritingAnEmptyTreeGivesNoBytes)
{
    RecollectionTree tree;
    EXPECT_EQ(WriteOutline(tree), "");
}

// `written` and `readBack` are separate because a text's own leading space turns into indentation:
// a root with the text " b" is written as it is and read back as "b" at level 1.
struct RoundTripCase {
    const char* name;
    std::string tree;      // as indented text
    std::string written;   // the outline bytes
    std::string readBack;  // the tree those bytes give
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class OutlineRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(OutlineRoundTrip, WritesTheBytesAndReadsThemBack)
{
    const RoundTripCase& c = GetParam();
    RecollectionTree tree;
    build(tree, c.tree);
    const std::string bytes = WriteOutline(tree);
    EXPECT_EQ(bytes, c.written) << "case " << c.name;
    RecollectionTree back;
    EXPECT_EQ(readInto(back, bytes), "") << "case " << c.name;
    EXPECT_EQ(dump(back), c.readBack) << "case " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, OutlineRoundTrip,
    ::testing::Values(
        RoundTripCase{"empty_text_at_level_2", "a\n  b\n    \n", "a\r\n\tb\r\n\t\t\r\n", "a\n  b\n    \n"},
        RoundTripCase{"trailing_spaces_and_inner_tabs_kept", "a  \n  b\tc \n", "a  \r\n\tb\tc \r\n",
                      "a  \n  b\tc \n"},
        RoundTripCase{"leading_space_becomes_a_level", "a\n b\n", "a\r\n b\r\n", "a\n  b\n"},
        RoundTripCase{"back_up_several_levels", "a\n  b\n    c\n      d\n  e\nf\n",
                      "a\r\n\tb\r\n\t\tc\r\n\t\t\td\r\n\te\r\nf\r\n", "a\n  b\n    c\n      d\n  e\nf\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReadCase {
    const char* name;
    std::string bytes;
    std::string tree;   // as indented text
    std::string error;  // "" when the read succeeds
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class OutlineRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(OutlineRead, ReplacesTheTreeWithWhatTheBytesDescribe)
{
    const ReadCase& c = GetParam();
    RecollectionTree tree;
    // Content from before the read, which must be gone even when the read fails at its second
    // line.
    build(tree, "old\n  old child\n");
    EXPECT_EQ(readInto(tree, c.bytes), c.error) << "case " << c.name;
    EXPECT_EQ(dump(tree), c.tree) << "case " << c.name;
    EXPECT_EQ(treetext::structureProblem(tree), "") << "case " << c.name;
}

using namespace std::string_literals;

// The s suffix keeps the bytes after a NUL, which a plain literal would drop. A level error quotes
// up to 80 characters: 80 x followed by "yz" become the 80 x and an ellipsis. The megabyte line
// shows that characters are counted and not UTF-8 bytes: 79 Cyrillic letters, 158 bytes in the
// message, and one q make up the 80.
INSTANTIATE_TEST_SUITE_P(Table, OutlineRead,
    ::testing::Values(
        ReadCase{"empty_input", "", "", ""},
        ReadCase{"crlf", "a\r\n\tb\r\nc\r\n", "a\n  b\nc\n", ""},
        ReadCase{"lone_lf", "a\n\tb\nc\n", "a\n  b\nc\n", ""},
        ReadCase{"lone_cr", "a\r\tb\rc\r", "a\n  b\nc\n", ""},
        ReadCase{"lf_then_cr_makes_an_empty_line", "a\n\rb\r\n", "a\n\nb\n", ""},
        ReadCase{"only_a_line_end", "\r\n", "\n", ""},
        ReadCase{"one_final_line_end_adds_nothing", "a\r\n", "a\n", ""},
        ReadCase{"two_final_line_ends_add_an_empty_root", "a\r\n\r\n", "a\n\n", ""},
        ReadCase{"last_line_without_line_end", "a\r\n\tb", "a\n  b\n", ""},
        ReadCase{"empty_line_is_a_root_and_may_have_children", "a\r\n\tb\r\n\r\n\tc\r\n", "a\n  b\n\n  c\n", ""},
        ReadCase{"nul_cuts_the_line_and_ends_the_text", "a\r\nb\0c\r\nd\r\n"s, "a\nb\n", ""},
        ReadCase{"nul_first", "\0a\r\n"s, "", ""},
        ReadCase{"nul_in_the_indentation", "a\r\n\t\0b\r\n"s, "a\n  \n", ""},
        ReadCase{"space_counts_like_a_tab", "a\r\n b\r\n  c\r\n", "a\n  b\n    c\n", ""},
        ReadCase{"tab_and_space_make_level_2", "a\r\n\t b\r\nc\r\n", "a\n", "Invalid level (2) for item \"b\""},
        ReadCase{"first_line_is_a_root_at_any_indent", "\t\t\ta\r\n\tb\r\n", "a\n  b\n", ""},
        ReadCase{"indent_of_the_first_line_is_not_kept", "  a\r\n  b\r\n", "a\n",
                 "Invalid level (2) for item \"b\""},
        ReadCase{"jump_of_many_levels", "a\n\tb\n\t\t\t\t\t\t\t\t\t\t\t\tc d \nz\n", "a\n  b\n",
                 "Invalid level (12) for item \"c d \""},
        ReadCase{"level_error_on_an_empty_text", "a\n\t\t\n", "a\n", "Invalid level (2) for item \"\""},
        ReadCase{"level_error_quotes_80_characters_whole", "a\n\t\t" + std::string(80, 'x') + "\n", "a\n",
                 "Invalid level (2) for item \"" + std::string(80, 'x') + "\""},
        ReadCase{"level_error_cuts_and_marks_a_longer_text", "a\n\t\t" + std::string(80, 'x') + "yz\n", "a\n",
                 "Invalid level (2) for item \"" + std::string(80, 'x') + "\u2026\""},
        ReadCase{"level_error_on_a_megabyte_line", "a\n\t\t" + std::string(79, '\xC6') + std::string(1 << 20, 'q'),
                 "a\n", "Invalid level (2) for item \"" + repeat("\u0416", 79) + "q\u2026\""},
        ReadCase{"back_to_a_root_after_depth", "a\n\tb\n\t\tc\nd\n\te\n", "a\n  b\n    c\nd\n  e\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutlineFormat, LineEndsAreFoundAtEveryPositionInALongLine)
{
    // The reader scans several bytes at a time; every offset must count.
    for (const std::string& end : {"\r\n"s, "\n"s, "\r"s, "\0"s}) {
        for (std::size_t length = 0; length <= 40; ++length) {
            // The bytes lie in 0E to 1C and E1 to FF, so none is a line end, a NUL, a tab or a
            // space, and the text stays one line without indentation of its own.
            std::string text;
            for (std::size_t i = 0; i < length; ++i)
                text += static_cast<char>(i % 2 ? '\xE0' + i % 32 : '\x0E' + i % 16);  // bytes near 0D and 0A too
            const std::string bytes = "r\n\t" + text + end + "\t" + text + "\n";
            RecollectionTree tree;
            ReadOutline(tree, bytes);
            // A NUL ends the outline, so in that case the second copy of the text is not read.
            const std::string expected = end == "\0"s ? "r\n  " + text + "\n" : "r\n  " + text + "\n  " + text + "\n";
            ASSERT_EQ(dump(tree), expected) << "text length " << length << ", line end " << int(end[0]);
        }
    }
}

TEST(OutlineFormat, ReadIsOneBatchForTheObserverAlsoWhenItFails)
{
    RecollectionTree tree;
    build(tree, "old\n");
    CountingObserver observer;
    tree.setObserver(&observer);

    ReadOutline(tree, "a\r\n\tb\r\n");
    // Fails on level 2 right after a root. The batch must be closed all the same, or the observer
    // would be left inside it.
    EXPECT_THROW(ReadOutline(tree, "a\r\n\t\tb\r\n"), ETreeViewError);
    EXPECT_EQ(observer.batchesBegun, 2);
    EXPECT_EQ(observer.batchesEnded, 2);
    EXPECT_EQ(observer.nodeEvents, 0);
}

TEST(OutlineFormat, TreeThatRefusesANodeStopsTheReadKeepingWhatWasRead)
{
    RecollectionTree tree;
    // `c` would be the third node and is refused; the read ends there and `d` is not added.
    tree.setCapacity(2);
    CountingObserver observer;
    tree.setObserver(&observer);
    try {
        ReadOutline(tree, "a\r\n\tb\r\nc\r\nd\r\n");
        FAIL() << "the read went past the capacity";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "Unable to insert an item");
    }
    EXPECT_EQ(dump(tree), "a\n  b\n");
    EXPECT_EQ(observer.batchesEnded, 1);
}

TEST(OutlineFormat, DeepChainRoundTripsWithoutADeepStack)
{
    // A chain's file grows with the square of its depth, so this depth is
    // what a file can reasonably hold; the small stack catches recursion.
    runOnSmallStack([] {
        // With a stack of 131072 bytes, a call for each level would have about 43 bytes to itself,
        // too few for a recursive walk.
        const std::size_t depth = 3000;
        RecollectionTree tree;
        NodeId last = NoNode;
        for (std::size_t i = 0; i < depth; ++i)
            last = tree.appendChild(last, "x");
        const std::string bytes = WriteOutline(tree);
        // The line at level n has n tabs, an x, a CR and an LF: 3000 * 2999 / 2 + 3000 * 3 =
        // 4507500 bytes.
        EXPECT_EQ(bytes.size(), depth * (depth - 1) / 2 + depth * 3);

        RecollectionTree back;
        ReadOutline(back, bytes);
        EXPECT_EQ(back.count(), depth);
        EXPECT_EQ(WriteOutline(back), bytes);
    }, 128 * 1024);
}

namespace {

// Some 230k nodes in the shapes that stress the tree's storage: 60k roots,
// one node with 70k children, a random walk over 40 levels, and texts from
// empty to a few kilobytes. The tree is the same whatever `lineEnd` and
// `indent`; with "\r\n" and '\t' the bytes are what the writer gives.
std::string bigOutline(std::string_view lineEnd, char indent)
{
    // The fixed seed gives the same texts and levels in every call, as the arguments do not change
    // how often a number is drawn. Another seed or order of draws could start the walk at level 1,
    // under the wide node, and so break the count of 70000 children expected below.
    std::mt19937 random(7);
    std::string out;
    auto line = [&](std::size_t level, std::size_t textLength) {
        out.append(level, indent);
        for (std::size_t i = 0; i < textLength; ++i)
            out += static_cast<char>(0xC0 + random() % 64);  // Cyrillic letters
        out += lineEnd;
    };
    auto someLength = [&]() -> std::size_t {
        const unsigned kind = random() % 100;
        // Of 100 texts about one has 1000 to 3999 letters, four are empty and the rest have 1 to
        // 24.
        return kind == 0 ? 1000 + random() % 3000 : kind < 5 ? 0 : 1 + random() % 24;
    };
    for (int i = 0; i < 60000; ++i) {
        line(0, someLength());
        if (i % 10 == 0)
            line(1, someLength());
    }
    line(0, 4);
    for (int i = 0; i < 70000; ++i)
        line(1, someLength());
    std::size_t level = 0;
    for (int i = 0; i < 100000; ++i) {
        // Below 40 the level rises by one, up to 40 at most; from 70 on it falls to a random lower
        // one, for example from 5 to one of 0 to 4; otherwise it stays.
        const unsigned step = random() % 100;
        if (step < 40 && level < 40)
            ++level;
        else if (step >= 70 && level > 0)
            level -= 1 + random() % level;
        line(level, someLength());
    }
    return out;
}

}  // namespace

TEST(OutlineFormat, BigOutlinesReadRightIntoNewAndReusedTrees)
{
    // The reader sizes the tree's storage from a quick look at the bytes;
    // the look is off for lone CRs (fewer lines seen) and space indentation
    // (more text seen), and a tree kept from an earlier read already has
    // storage. None of that may show in the tree.
    const std::string canonical = bigOutline("\r\n", '\t');
    auto tree = std::make_unique<RecollectionTree>();
    ReadOutline(*tree, canonical);
    ASSERT_EQ(treetext::structureProblem(*tree), "");
    ASSERT_EQ(WriteOutline(*tree), canonical);
    // One node for each line: 60000 roots, 6000 children of every tenth root, the wide node, its
    // 70000 children and 100000 steps of the walk make 236001.
    const std::size_t nodes = tree->count();

    for (const auto& [lineEnd, indent] : {std::pair{"\r", ' '}, std::pair{"\n", '\t'}, std::pair{"\r\n", ' '}}) {
        SCOPED_TRACE(std::string("line end ") + (lineEnd[0] == '\r' ? "CR" : "LF") + ", indent " + (indent == ' ' ? "space" : "tab"));
        ReadOutline(*tree, bigOutline(lineEnd, indent));
        ASSERT_EQ(tree->count(), nodes);
        ASSERT_EQ(WriteOutline(*tree), canonical);
    }

    // From a small tree to the big one again, and on with edits past what
    // the read asked for.
    ReadOutline(*tree, "a\r\n\tb\r\n");
    ASSERT_EQ(dump(*tree), "a\n  b\n");
    ReadOutline(*tree, canonical);
    // Roots 0 to 59999 come first, so the wide node is the root with index 60000.
    const NodeId wide = tree->child(NoNode, 60000);
    ASSERT_EQ(tree->childCount(wide), 70000u);
    // Length and letter follow from i, so a text can be checked without storing it: 99999 gives 49
    // times 'd'.
    auto addedText = [](int i) { return std::string(i % 50, static_cast<char>('a' + i % 26)); };
    // Odd numbers go under the wide node and even ones become roots, 50000 of each.
    for (int i = 0; i < 100000; ++i)
        tree->appendChild(i % 2 ? wide : NoNode, addedText(i));
    ASSERT_EQ(tree->childCount(wide), 120000u);
    EXPECT_EQ(tree->text(tree->child(wide, 119999)), addedText(99999));
    tree->remove(tree->firstRoot());  // with its one child
    tree->remove(wide);
    EXPECT_EQ(treetext::structureProblem(*tree), "");
    // The first root goes with its child, 2 nodes, and the wide one with its 120000 children:
    // 236001 + 100000 - 2 - 120001 = 215998.
    EXPECT_EQ(tree->count(), nodes + 100000 - 2 - 120001);
    EXPECT_EQ(tree->text(tree->child(NoNode, tree->childCount(NoNode) - 1)), addedText(99998));
}

TEST(OutlineFormat, ReadTakesNoStoragePastTheNulThatEndsTheText)
{
    // Whatever follows a NUL is no part of the outline, however much of it.
    const std::size_t before = LargeBlock::bytesOutsideHeap();
    RecollectionTree tree;
    // The outline ends at the fourth byte, so a size taken from the whole input would reserve
    // storage for 236001 lines that do not belong to it.
    ReadOutline(tree, "a\r\n\0"s + bigOutline("\r\n", '\t'));
    EXPECT_EQ(dump(tree), "a\n");
    // Checked while the tree is still alive, so storage it had reserved outside the heap would be
    // counted.
    EXPECT_EQ(LargeBlock::bytesOutsideHeap(), before);
}
