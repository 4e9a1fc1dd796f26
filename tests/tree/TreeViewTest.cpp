// The tree view's own rules, driven with real presses, moves, releases and
// keys through the main window: a drag never selects, a click on empty
// space keeps the selection, a collapse never leaves the selection out of
// sight, labels of any length look the same and cost their width only.
#include "outline/Cp1251.h"
#include "shell/TForm1.h"
#include "shell/WindowSet.h"
#include "tests/tree/OnTreePage.h"
#include "tests/tree/TreeShape.h"
#include "tree/RecollectionModel.h"
#include "tree/RecollectionView.h"
#include "tree/TreeStage.h"
#include "ui_TForm1.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

using input::press;

class TreeView : public OnTreePage {
protected:
    void SetUp() override {
        OnTreePage::SetUp();
        QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
        ASSERT_TRUE(view()->isVisible());
    }
    void grow(std::string_view indented) { shape::build(tree(), indented); }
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

TEST_F(TreeView, ADragFromOneNodeToAnotherSelectsNeitherTheOneUnderTheRelease) {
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

TEST_F(TreeView, ADragThatStartsOnEmptySpaceSelectsNothingNew) {
    grow("Школа\nИнститут\n");
    clickNode("Школа");
    const QPoint below(5, view()->viewport()->height() - 5);
    QTest::qWait(QApplication::doubleClickInterval() + 1);
    pressAt(below);
    moveTo(labelCentre("Институт"));
    releaseAt(labelCentre("Институт"));
    EXPECT_EQ(selected(), "Школа");
}

TEST_F(TreeView, AClickOnEmptySpaceBelowTheNodesKeepsTheSelection) {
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

class Collapse : public TreeView, public ::testing::WithParamInterface<CollapseCase> {};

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

namespace {

// ---- Labels of any length -------------------------------------------------

struct LongLabelCase {
    const char* name;
    const char* character;  // UTF-8, one Windows-1251 character
};

void PrintTo(const LongLabelCase& c, std::ostream* os) {
    *os << c.name;
}

class LongLabel : public TreeView, public ::testing::WithParamInterface<LongLabelCase> {
protected:
    QImage shownWith(NodeId node, const std::string& text) {
        tree().setText(node, text);
        view()->viewport()->repaint();
        return view()->viewport()->grab().toImage();
    }
};

TEST_P(LongLabel, LooksAsTheTextThatJustOverflowsTheView) {
    const std::string one = shape::cp(GetParam().character);
    grow("Школа\nИнститут\n");
    view()->setFocus();
    clickNode("Школа");
    const NodeId node = view()->selectedNode();

    // Just enough characters to run past the view's right edge...
    const int width = view()->fontMetrics().horizontalAdvance(QString::fromUtf8(GetParam().character));
    ASSERT_GT(width, 0);
    const std::size_t enough = static_cast<std::size_t>(view()->viewport()->width() / width + 2);
    std::string overflowing;
    for (std::size_t i = 0; i < enough; ++i)
        overflowing += one;
    // ...and a megabyte more of them look the same, selected and focused.
    std::string huge;
    huge.reserve(1 << 20);
    while (huge.size() < (1 << 20))
        huge += one;
    const QImage expected = shownWith(node, overflowing);
    EXPECT_EQ(shownWith(node, huge), expected);

    // The tooltip of the cut-off label begins with the text and is no wider than a screen.
    QToolTip::hideText();
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    const QPoint at = view()->labelRect(view()->currentIndex()).topLeft() + QPoint(5, 5);
    QHelpEvent help(QEvent::ToolTip, at, view()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view()->viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    EXPECT_TRUE(QString::fromStdString(cp1251::toUtf8(huge)).startsWith(tip));
    EXPECT_GE(view()->fontMetrics().horizontalAdvance(tip), view()->screen()->geometry().width());
    EXPECT_LE(tip.size(), view()->screen()->geometry().width() + 1);
    QToolTip::hideText();
}

INSTANTIATE_TEST_SUITE_P(Characters, LongLabel,
                         ::testing::Values(LongLabelCase{"Wide", "Ш"}, LongLabelCase{"Narrow", "."},
                                           LongLabelCase{"Space", " "}),
                         [](const auto& info) { return std::string(info.param.name); });


// The highlight of a selected node ends where its text ends, whatever the
// text holds (a TAB is drawn narrow and must be measured so).
struct HighlightCase {
    const char* name;
    const char* text;  // UTF-8
};

void PrintTo(const HighlightCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelHighlight : public TreeView, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(LabelHighlight, EndsWhereItsTextEnds) {
    const NodeId node = tree().appendRoot(shape::cp(GetParam().text));
    tree().appendRoot(shape::cp("Институт"));
    view()->setFocus();
    view()->selectNode(node);
    view()->viewport()->repaint();
    const QImage shown = view()->viewport()->grab().toImage();
    const QRect label = view()->labelRect(Form1->treeStage().model().indexOf(node));
    ASSERT_FALSE(label.isEmpty());
    const QRgb highlight = view()->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    int highlightRight = -1;
    int textRight = -1;
    for (int y = label.top() + 1; y < label.bottom(); ++y) {
        for (int x = label.left(); x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            if (pixel == highlight)
                highlightRight = std::max(highlightRight, x);
            else if (x <= highlightRight)
                textRight = std::max(textRight, x);
        }
    }
    ASSERT_GT(textRight, label.left()) << "no text drawn in the highlight";
    EXPECT_LE(highlightRight - textRight, 6) << "highlight runs " << highlightRight - textRight << " px past the text";
}

INSTANTIATE_TEST_SUITE_P(Texts, LabelHighlight,
                         ::testing::Values(HighlightCase{"Plain", "Школа и двор"},
                                           HighlightCase{"InnerTabs", "Школа\t\tвторая строка"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---- Depth ---------------------------------------------------------------

class DeepChain : public TreeView {
protected:
    // A root over a chain of `levels` nodes, then a second root.
    void growChain(int levels) {
        NodeId n = tree().appendRoot(shape::cp("Школа"));
        chain_.push_back(n);
        for (int i = 1; i < levels; ++i)
            chain_.push_back(n = tree().appendChild(n, "x"));
        tree().appendRoot(shape::cp("Институт"));
    }
    QModelIndex level(std::size_t i) { return Form1->treeStage().model().indexOf(chain_.at(i)); }
    std::vector<NodeId> chain_;
};

TEST_F(DeepChain, KeypadStarExpandsAThousandLevelsAtATimeOnAChainOfAHundredThousand) {
    growChain(100'000);
    clickNode("Школа");
    press(Qt::Key_Asterisk, Qt::KeypadModifier);
    const std::size_t bound = RecollectionView::kExpandAllLevels;
    EXPECT_TRUE(view()->isExpanded(level(0)));
    EXPECT_TRUE(view()->isExpanded(level(bound - 1)));
    EXPECT_FALSE(view()->isExpanded(level(bound)));
    EXPECT_EQ(selected(), "Школа");

    // "*" on the node at the bottom goes on from there.
    view()->selectNode(chain_.at(bound));
    press(Qt::Key_Asterisk, Qt::KeypadModifier);
    EXPECT_TRUE(view()->isExpanded(level(2 * bound - 1)));
    EXPECT_FALSE(view()->isExpanded(level(2 * bound)));

    // The view goes on working: a root added lays out every expanded level again.
    press(Qt::Key_Insert);
    QCoreApplication::processEvents();
    EXPECT_EQ(tree().childCount(NoNode), 3u);
    EXPECT_EQ(view()->indexBelow(level(2 * bound - 1)), level(2 * bound)) << "deepest shown level not laid out";
}

TEST_F(DeepChain, ExpandingATopOverFortyThousandExpandedLevelsLaysThemAllOut) {
    // The view's own layout recursed once per level on the thread's stack
    // and died at about 32,000 levels.
    growChain(40'000);
    for (std::size_t i = chain_.size() - 1; i-- > 1;)
        view()->expand(level(i));
    clickNode("Школа");
    press(Qt::Key_Right);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view()->isExpanded(level(0)));
    const std::size_t last = chain_.size() - 1;
    EXPECT_EQ(view()->indexBelow(level(last - 1)), level(last)) << "deepest level not laid out";
    EXPECT_EQ(selected(), "Школа");
}

// The case seen once by hand: a chain expanded level after level with "*"
// and End, then F2 on the deepest node, indented far past the view's edge.
TEST_F(DeepChain, RenameWorksOnTheDeepestNodeOfAThreeThousandLevelChain) {
    NodeId n = tree().appendRoot(shape::cp("Школа"));
    chain_.push_back(n);
    for (int i = 1; i < 3000; ++i)
        chain_.push_back(n = tree().appendChild(n, "x"));
    clickNode("Школа");
    for (int round = 0; round < 3; ++round) {
        press(Qt::Key_Asterisk, Qt::KeypadModifier);
        press(Qt::Key_End);
        // A thousand levels stay on the thread's own stack.
        if (round == 0) {
            EXPECT_EQ(view()->ownStackBytes(), 0u);
        }
    }
    ASSERT_EQ(view()->selectedNode(), chain_.back());
    EXPECT_GT(view()->ownStackBytes(), 0u);

    press(Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no editor";
    ASSERT_TRUE(editor->isVisible());
    EXPECT_TRUE(view()->viewport()->rect().intersects(editor->geometry())) << "editor outside the view";
    input::type(editor, "Дно");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == view(); }));
    EXPECT_EQ(cp1251::toUtf8(tree().text(chain_.back())), "Дно");
}

TEST_F(DeepChain, OrdinaryKeysAndClicksMakeNoStackOfTheirOwn) {
    growChain(12);
    clickNode("Школа");
    press(Qt::Key_Asterisk, Qt::KeypadModifier);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left, Qt::Key_End,
                              Qt::Key_Home, Qt::Key_Insert})
        press(key);
    clickNode("Институт");
    press(Qt::Key_Delete);
    EXPECT_EQ(tree().childCount(NoNode), 2u);
    EXPECT_EQ(view()->ownStackBytes(), 0u);
}

}  // namespace
