// The list page's commands, run over the in-memory list and over the list
// box of the page through the same table.
#include "list/ListBoxSphereList.h"
#include "list/MemorySphereList.h"
#include "list/SphereListCommands.h"
#include "outline/Errors.h"

#include <QListWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Members are destroyed in reverse order, so list goes before the widget whose pointer it was
// given. Swapping the two fields would leave the list briefly with a dangling pointer.
struct Backend {
    std::unique_ptr<QListWidget> box;  // only for the list box
    std::unique_ptr<SphereList> list;
};

using MakeBackend = std::function<Backend()>;

// The tables hold functions like this one instead of finished backends: a Backend cannot be
// copied, and each test needs a fresh list. It also delays building the widget until the test
// runs, as Qt widgets need a QApplication first.
Backend memoryList() {
    return {nullptr, std::make_unique<MemorySphereList>()};
}

Backend listBox() {
    Backend b;
    b.box = std::make_unique<QListWidget>();
    // Returning the Backend moves only the owning pointer. The widget keeps its address, so the
    // pointer given to the list stays valid.
    b.list = std::make_unique<ListBoxSphereList>(b.box.get());
    return b;
}

// The brackets keep empty rows visible: rows A, "" and B give [A][][B], while an empty list gives
// an empty string.
std::string rowsOf(const SphereList& list) {
    std::string out;
    for (int i = 0; i < list.count(); ++i)
        out += "[" + list.rowText(i) + "]";
    return out;
}

// Rows are appended first, then selected is applied, then the commands run from left to right. An
// index of -1 stands for no selection, before and after.
struct Scenario {
    const char* name;
    std::vector<std::string> rows;
    int selected;
    std::string commands;  // D = Удалить, U = Вверх, N = Вниз
    std::string expectedRows;
    int expectedSelected;
};

// Letters other than D, U and N are skipped without a message.
void run(SphereList& list, const std::string& commands) {
    for (char c : commands) {
        if (c == 'D')
            deleteSelectedRow(list);
        else if (c == 'U')
            moveSelectedRowUp(list);
        else if (c == 'N')
            moveSelectedRowDown(list);
    }
}

// EmptyRowMovesAndDeletes, traced: U turns A, "", B into "", A, B with row 0 selected, and D then
// leaves A, B with nothing selected. Since deleting clears the selection, the second D of DD finds
// no row to delete. Non-ASCII text is written as single bytes. A hex escape swallows every hex
// digit after it, so a letter from A to F must not follow one directly.
const Scenario kScenarios[] = {
    {"EmptyListAllCommandsDoNothing", {}, -1, "DUN", "", -1},
    {"NothingSelectedAllDoNothing", {"A", "B", "C"}, -1, "DUN", "[A][B][C]", -1},
    {"OneRowUpAndDownDoNothing", {"A"}, 0, "UN", "[A]", 0},
    {"OneRowDeleteEmptiesList", {"A"}, 0, "D", "", -1},
    {"FirstRowUpDoesNothing", {"A", "B"}, 0, "U", "[A][B]", 0},
    {"FirstRowDownSwapsAndStaysSelected", {"A", "B", "C"}, 0, "N", "[B][A][C]", 1},
    {"LastRowDownDoesNothing", {"A", "B"}, 1, "N", "[A][B]", 1},
    {"LastRowUpMovesUp", {"A", "B", "C"}, 2, "U", "[A][C][B]", 1},
    {"CarriedToTopStepByStep", {"A", "B", "C", "D"}, 3, "UUU", "[D][A][B][C]", 0},
    {"FourthPressAtTopChangesNothing", {"A", "B", "C", "D"}, 3, "UUUU", "[D][A][B][C]", 0},
    {"CarriedToBottom", {"A", "B", "C"}, 0, "NNNN", "[B][C][A]", 2},
    {"EqualRowsLookSameSelectionMoves", {"X", "X"}, 0, "N", "[X][X]", 1},
    {"EmptyRowMovesAndDeletes", {"A", "", "B"}, 1, "UD", "[A][B]", -1},
    {"DeleteMiddleOfFiveLeavesNoSelection", {"1", "2", "3", "4", "5"}, 2, "D", "[1][2][4][5]", -1},
    {"SecondDeleteDeletesNothing", {"1", "2", "3", "4", "5"}, 2, "DD", "[1][2][4][5]", -1},
    {"CyrillicAndBlanksKept", {" \xD8\xEA\xEE\xEB\xE0 ", "\xC8\xED"}, 1, "U", "[\xC8\xED][ \xD8\xEA\xEE\xEB\xE0 ]", 0},
};

// Combine pairs both backends with all 16 scenarios, giving 32 tests, so a difference in behaviour
// between the two lists fails under one backend's name only.
class ListCommands : public ::testing::TestWithParam<std::tuple<std::pair<const char*, MakeBackend>, Scenario>> {};

TEST_P(ListCommands, GiveTheExpectedRowsAndSelection) {
    const auto& [backend, s] = GetParam();
    Backend b = backend.second();
    SphereList& list = *b.list;
    for (const std::string& row : s.rows)
        list.append(row);
    // Selecting comes after the appends, because the row must exist by then.
    list.select(s.selected);
    run(list, s.commands);
    EXPECT_EQ(rowsOf(list), s.expectedRows) << s.name;
    EXPECT_EQ(list.selectedIndex(), s.expectedSelected) << s.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListCommands,
    ::testing::Combine(::testing::Values(std::make_pair("Memory", MakeBackend(memoryList)),
                                         std::make_pair("ListBox", MakeBackend(listBox))),
                       ::testing::ValuesIn(kScenarios)),
    [](const auto& info) {
        // Gives names such as Memory_CarriedToBottom. GoogleTest demands unique names of letters,
        // digits and underscores, which also binds the names in the scenario table.
        return std::string(std::get<0>(info.param).first) + "_" + std::get<1>(info.param).name;
    });

class ListOperations : public ::testing::TestWithParam<std::pair<const char*, MakeBackend>> {};

TEST_P(ListOperations, AppendKeepsSelectionAndDeleteOutOfRangeChangesNothing) {
    Backend b = GetParam().second();
    SphereList& list = *b.list;
    for (const char* row : {"A", "B", "C"})
        list.append(row);
    list.select(1);
    // The result of append is the index of the new row: the fourth row gets 3.
    EXPECT_EQ(list.append("D"), 3);
    EXPECT_EQ(list.selectedIndex(), 1);
    // With four rows the valid indices are 0 to 3, so 4 is the first one past the end.
    for (int bad : {-1, 4, 100})
        list.remove(bad);
    EXPECT_EQ(rowsOf(list), "[A][B][C][D]");
    list.remove(0);  // a row above the selection: the selected text stays selected
    // B moved from row 1 to row 0, and the selected index has to follow it.
    EXPECT_EQ(list.selectedIndex(), 0);
    EXPECT_EQ(list.rowText(0), "B");
}

TEST_P(ListOperations, RowsOfAnyLengthAreCarriedWhole) {
    Backend b = GetParam().second();
    SphereList& list = *b.list;
    // 20000 bytes, each above the ASCII range, so both the length and the text conversion of the
    // list box are put to the test.
    const std::string longRow(20000, '\xE0');
    list.append("short");
    list.append(longRow);
    list.select(1);
    moveSelectedRowUp(list);
    EXPECT_EQ(list.rowText(0), longRow);
}

TEST_P(ListOperations, EveryByteOfTheCodePageSurvives) {
    Backend b = GetParam().second();
    std::string all;
    // Starts at 1, which leaves out the zero byte. The string includes tab, line feed and carriage
    // return, so the conversion to the widget's text and back must lose none of the 255 bytes. The
    // counter is an int because an unsigned char could never reach 256.
    for (int c = 1; c < 256; ++c)
        all.push_back(static_cast<char>(c));
    b.list->append(all);
    EXPECT_EQ(b.list->rowText(0), all);
}

INSTANTIATE_TEST_SUITE_P(Backends, ListOperations,
                         ::testing::Values(std::make_pair("Memory", MakeBackend(memoryList)),
                                           std::make_pair("ListBox", MakeBackend(listBox))),
                         [](const auto& info) { return std::string(info.param.first); });

TEST(ListBoxSphereList, FullListRefusesWithTheLineMessage) {
    QListWidget box;
    ListBoxSphereList list(&box);
    list.setCapacity(2);
    list.append("A");
    list.append("B");
    try {
        list.append("C");
        // FAIL records the failure and returns from the test, so the handler below sees only what
        // append throws.
        FAIL() << "a full list took another row";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "Unable to insert a line");
    }
    // The refused row must leave the list as it was.
    EXPECT_EQ(rowsOf(list), "[A][B]");
}

}  // namespace
