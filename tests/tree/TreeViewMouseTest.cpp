// The tree view's own rules for the mouse and for expanding and collapsing,
// driven with real presses, moves, releases and keys through the main
// window: a drag never selects, a click on empty space keeps the
// selection, a collapse never leaves the selection out of sight.
#include "outline/Cp1251.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/support/RunningProgram.h"
#include "tests/tree/TreeShape.h"
#include "tree/RecollectionModel.h"
#include "tree/RecollectionView.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using input::press;

class TreeViewMouse : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
        ASSERT_TRUE(view()->isVisible());
    }
    RecollectionTree& tree() { return Form1->treeStage().tree(); }
    RecollectionView* view() { return Form1->form()->tree; }
    void grow(std::string_view indented) { shape::build(tree(), indented); }
    QModelIndex indexOf(const char* path) {
        const NodeId node = shape::find(tree(), path);
        EXPECT_NE(node, NoNode) << path;
        return Form1->treeStage().model().indexOf(node);
    }
    std::string selected() {
        const NodeId n = view()->selectedNode();
        return n == NoNode ? "<none>" : cp1251::toUtf8(tree().text(n));
    }
    QPoint labelCentre(const char* path) {
        const QRect label = view()->labelRect(indexOf(path));
        EXPECT_FALSE(label.isEmpty()) << path << " not shown";
        return label.center();
    }
    // The +/- box of a node: the middle of the indentation step left of its row.
    QPoint expandBox(const char* path) {
        const QRect row = view()->visualRect(indexOf(path));
        return {row.left() - view()->indentation() / 2, row.center().y()};
    }
    // Mouse events as the window system delivers them, through the window.
    QPoint inWindow(QPoint inViewport) {
        QWindow* window = Form1->windowHandle();
        return window->mapFromGlobal(view()->viewport()->mapToGlobal(inViewport));
    }
    void pressAt(QPoint p) { QTest::mousePress(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow(p)); }
    void moveTo(QPoint p) { QTest::mouseMove(Form1->windowHandle(), inWindow(p)); }
    void releaseAt(QPoint p) {
        QTest::mouseRelease(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow(p));
    }
    void clickAt(QPoint p) { QTest::mouseClick(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow(p)); }
    // Clicks far enough apart in time that no two make a double click.
    void clickNode(const char* path) {
        QTest::qWait(QApplication::doubleClickInterval() + 1);
        clickAt(labelCentre(path));
    }
};

TEST_F(TreeViewMouse, ADragFromOneNodeToAnotherSelectsNeitherTheOneUnderTheRelease) {
    grow("Школа\nИнститут\nРабота\nДвор\n");
    clickNode("Школа");
    ASSERT_EQ(selected(), "Школа");

    // Press on "Институт", move with the button held over "Работа" to
    // "Двор", release there.
    QTest::qWait(QApplication::doubleClickInterval() + 1);
    pressAt(labelCentre("Институт"));
    moveTo(labelCentre("Работа"));
    moveTo(labelCentre("Двор"));
    releaseAt(labelCentre("Двор"));
    EXPECT_NE(selected(), "Двор");
    EXPECT_NE(selected(), "Работа");

    // Del acts on what the press chose, never on the node under the release.
    const std::string chosen = selected();
    press(Qt::Key_Delete);
    EXPECT_TRUE(shape::of(tree()).find("Двор") != std::string::npos) << shape::of(tree());
    EXPECT_TRUE(shape::of(tree()).find("Работа") != std::string::npos) << shape::of(tree());
    EXPECT_TRUE(shape::of(tree()).find(chosen) == std::string::npos) << chosen;
}

TEST_F(TreeViewMouse, ADragThatStartsOnEmptySpaceSelectsNothingNew) {
    grow("Школа\nИнститут\n");
    clickNode("Школа");
    const QPoint below(5, view()->viewport()->height() - 5);
    QTest::qWait(QApplication::doubleClickInterval() + 1);
    pressAt(below);
    moveTo(labelCentre("Институт"));
    releaseAt(labelCentre("Институт"));
    EXPECT_EQ(selected(), "Школа");
}

TEST_F(TreeViewMouse, AClickOnEmptySpaceBelowTheNodesKeepsTheSelection) {
    grow("Школа\n  Двор\nИнститут\n");
    clickNode("Школа");
    const QPoint below(view()->viewport()->width() / 2, view()->viewport()->height() - 5);
    ASSERT_FALSE(view()->indexAt(below).isValid());

    QTest::qWait(QApplication::doubleClickInterval() + 1);
    clickAt(below);
    EXPECT_EQ(selected(), "Школа");
    QTest::mouseDClick(Form1->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow(below));
    EXPECT_EQ(selected(), "Школа");

    // The commands still act on it.
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(shape::of(tree()), "Школа\n  Двор\n  Новый\nИнститут\n");
}

}  // namespace

namespace {

struct CollapseCase {
    const char* name;
    const char* selectedBefore;  // path of the selected node
    const char* collapsed;       // path of the node collapsed by its box
    const char* selectedAfter;   // text
    const char* afterDel;        // the tree after Del
};

void PrintTo(const CollapseCase& c, std::ostream* os) {
    *os << c.name;
}

class Collapse : public TreeViewMouse, public ::testing::WithParamInterface<CollapseCase> {};

TEST_P(Collapse, ByItsBoxMovesAHiddenSelectionToTheCollapsedNode) {
    const CollapseCase& c = GetParam();
    grow("Школа\n  Двор\n    Сосед\n  Учитель\nИнститут\n  Друг\n");
    for (const char* p : {"Школа", "Школа/Двор", "Институт"})
        view()->expand(indexOf(p));
    clickNode(c.selectedBefore);
    const std::string before = c.selectedBefore;
    ASSERT_EQ(selected(), before.substr(before.rfind('/') + 1));

    QTest::qWait(QApplication::doubleClickInterval() + 1);
    clickAt(expandBox(c.collapsed));
    ASSERT_FALSE(view()->isExpanded(indexOf(c.collapsed)));
    EXPECT_EQ(selected(), c.selectedAfter);
    EXPECT_EQ(RecollectionModel::nodeOf(view()->currentIndex()), view()->selectedNode());

    press(Qt::Key_Delete);
    EXPECT_EQ(shape::of(tree()), c.afterDel);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Collapse,
    ::testing::Values(
        CollapseCase{"GrandchildHidden", "Школа/Двор/Сосед", "Школа", "Школа", "Институт\n  Друг\n"},
        CollapseCase{"ChildHidden", "Школа/Учитель", "Школа", "Школа", "Институт\n  Друг\n"},
        CollapseCase{"CollapsedNodeItself", "Школа", "Школа", "Школа", "Институт\n  Друг\n"},
        CollapseCase{"OtherBranchStaysSelected", "Школа/Учитель", "Институт", "Учитель",
                     "Школа\n  Двор\n    Сосед\nИнститут\n  Друг\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
