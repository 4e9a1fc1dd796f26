// The editing commands on the bare tree: what each adds or removes.
#include "tests/tree/TreeShape.h"
#include "tree/TreeCommands.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the editing commands, and the choice of selection after a deletion, on a bare
// RecollectionTree with no window. A case builds a tree from indented text, turns a
// slash-separated path into a node, makes its call and compares the result with the table. The
// commands get the selection as an argument, and each test builds its own tree, so cases share
// nothing but this constant sample.
const char* const kSample =
    "Школа\n"
    "  1 класс\n"
    "    Учитель\n"
    "  Двор\n"
    "Институт\n";

struct CommandCase {
    const char* name;
    const char* before;
    const char* selected;  // path, or "" for no selection
    std::function<void(RecollectionTree&, NodeId)> command;
    const char* after;
};

// gtest finds this by argument type when it names a failing parameter; without it the struct would
// be printed as raw bytes.
void PrintTo(const CommandCase& c, std::ostream* os) {
    *os << c.name;
}

class TreeCommand : public ::testing::TestWithParam<CommandCase> {};

TEST_P(TreeCommand, GivesTheExpectedTree) {
    const CommandCase& c = GetParam();
    RecollectionTree tree;
    shape::build(tree, c.before);
    const NodeId selected = *c.selected ? shape::find(tree, c.selected) : NoNode;
    // NoNode is also what a case without selection passes on, so a mistyped path would otherwise
    // run the command as if nothing were selected.
    ASSERT_TRUE(!*c.selected || selected != NoNode) << "no node " << c.selected;
    c.command(tree, selected);
    EXPECT_EQ(shape::of(tree), c.after);
}

const auto addRoot = [](RecollectionTree& t, NodeId) { addRootItem(t); };
const auto addSub = [](RecollectionTree& t, NodeId s) { addSubItem(t, s); };
const auto del = [](RecollectionTree& t, NodeId s) { deleteItem(t, s); };
// Calling three times on one tree shows both the number of new roots and their place behind the
// root already there.
const auto addRootThrice = [](RecollectionTree& t, NodeId) {
    addRootItem(t);
    addRootItem(t);
    addRootItem(t);
};

INSTANTIATE_TEST_SUITE_P(
    Commands, TreeCommand,
    ::testing::Values(
        CommandCase{"AddRootOnEmptyTree", "", "", addRoot, "НОВЫЙ\n"},
        CommandCase{"AddRootThriceAppendsInOrder", "А\n", "", addRootThrice, "А\nНОВЫЙ\nНОВЫЙ\nНОВЫЙ\n"},
        CommandCase{"AddRootIgnoresTheSelection", kSample, "Школа/Двор", addRoot,
                    "Школа\n  1 класс\n    Учитель\n  Двор\nИнститут\nНОВЫЙ\n"},
        CommandCase{"AddSubWithoutSelectionAddsRootNovyi", "А\n", "", addSub, "А\nНовый\n"},
        CommandCase{"AddSubUnderLeafRoot", kSample, "Институт", addSub,
                    "Школа\n  1 класс\n    Учитель\n  Двор\nИнститут\n  Новый\n"},
        CommandCase{"AddSubAfterTheLastChild", kSample, "Школа", addSub,
                    "Школа\n  1 класс\n    Учитель\n  Двор\n  Новый\nИнститут\n"},
        CommandCase{"AddSubUnderDeepNode", kSample, "Школа/1 класс/Учитель", addSub,
                    "Школа\n  1 класс\n    Учитель\n      Новый\n  Двор\nИнститут\n"},
        CommandCase{"DeleteRootWithItsSubtree", kSample, "Школа", del, "Институт\n"},
        CommandCase{"DeleteOnlyChild", kSample, "Школа/1 класс/Учитель", del,
                    "Школа\n  1 класс\n  Двор\nИнститут\n"},
        CommandCase{"DeleteMiddleNodeWithSubtree", kSample, "Школа/1 класс", del,
                    "Школа\n  Двор\nИнститут\n"},
        CommandCase{"DeleteWithoutSelectionDoesNothing", kSample, "", del, kSample}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows-1251 has one byte a letter, so НОВЫЙ is five bytes there but ten in this source's UTF-8;
// cp converts the literal before the comparison.
TEST(TreeCommandTexts, RootAndSubItemTextsAreTheirWindows1251Bytes) {
    EXPECT_EQ(kNewRootText, shape::cp("НОВЫЙ"));
    EXPECT_EQ(kNewSubItemText, shape::cp("Новый"));
}

struct SuccessorCase {
    const char* name;
    const char* deleted;
    const char* successor;  // "" for none
};

void PrintTo(const SuccessorCase& c, std::ostream* os) {
    *os << c.name;
}

class SelectionAfterDelete : public ::testing::TestWithParam<SuccessorCase> {};

// In the sample, 1 класс is followed by Двор, so Двор is next; Двор is last, so the choice falls
// back to 1 класс; Учитель has no sibling, so its parent is taken.
TEST_P(SelectionAfterDelete, GoesToTheNextSiblingElsePreviousElseParent) {
    const SuccessorCase& c = GetParam();
    RecollectionTree tree;
    shape::build(tree, kSample);
    const NodeId expected = *c.successor ? shape::find(tree, c.successor) : NoNode;
    // The successor is asked for while the node is still in the tree, since its neighbours are
    // found from it.
    EXPECT_EQ(successorAfterDelete(tree, shape::find(tree, c.deleted)), expected);
}

INSTANTIATE_TEST_SUITE_P(Successors, SelectionAfterDelete,
                         ::testing::Values(SuccessorCase{"FirstRoot", "Школа", "Институт"},
                                           SuccessorCase{"LastRoot", "Институт", "Школа"},
                                           SuccessorCase{"FirstChild", "Школа/1 класс", "Школа/Двор"},
                                           SuccessorCase{"LastChild", "Школа/Двор", "Школа/1 класс"},
                                           SuccessorCase{"OnlyChild", "Школа/1 класс/Учитель", "Школа/1 класс"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A lone root has neither sibling nor parent, so all three choices fail and NoNode is the answer.
TEST(SelectionAfterDelete, NoneAfterTheOnlyRoot) {
    RecollectionTree tree;
    const NodeId only = tree.appendRoot("x");
    EXPECT_EQ(successorAfterDelete(tree, only), NoNode);
}

}  // namespace
