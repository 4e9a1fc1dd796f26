// The tree view adds and removes the rows of one node without rebuilding
// the rest: after any mix of edits, expanding, collapsing and scrolling by
// real keys, it shows exactly what a view that rebuilt every row shows.
#include "outline/Cp1251.h"
#include "tests/tree/OnTreePage.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using input::press;

// Each shown row as "depth|text", top to bottom, as the view's own
// navigation walks them.
std::string rowsOf(const QTreeView& view) {
    std::string rows;
    for (QModelIndex i = view.model()->index(0, 0); i.isValid(); i = view.indexBelow(i)) {
        int depth = 0;
        for (QModelIndex up = i.parent(); up.isValid(); up = up.parent())
            ++depth;
        rows += std::to_string(depth) + "|" + i.data().toString().toStdString() + "\n";
    }
    return rows;
}

class ShownRows : public OnTreePage {
protected:
    void SetUp() override {
        OnTreePage::SetUp();
        QTest::mouseClick(Form1->form()->next, Qt::LeftButton);
        ASSERT_TRUE(view()->isVisible());
        // A view that lays every row out anew before each comparison, with
        // the same nodes expanded.
        reference_.setModel(view()->model());
        reference_.resize(view()->size());
        reference_.setAttribute(Qt::WA_ShowWithoutActivating);
        reference_.show();
        Form1->activateWindow();
        ASSERT_TRUE(input::waitActive(Form1));
    }

    // Gives every node its own name, so the rows tell them apart.
    void name(NodeId node) { tree().setText(node, "n" + std::to_string(next_++)); }
    void nameNewNodes() {
        for (NodeId n = tree().firstRoot(); n != NoNode; n = tree().next(n))
            if (tree().text(n).front() != 'n')
                name(n);
    }

    std::string expectedRows() {
        // Nodes expanded in the view are expanded in the reference.
        const RecollectionModel& model = Form1->treeStage().model();
        for (NodeId n = tree().firstRoot(); n != NoNode; n = tree().next(n))
            reference_.setExpanded(model.indexOf(n), view()->isExpanded(model.indexOf(n)));
        reference_.doItemsLayout();
        return rowsOf(reference_);
    }

    // The view as the user sees it now, and as it looks once it has laid
    // out every row anew (which it then keeps).
    void expectSameAfterRebuild(int step) {
        QCoreApplication::processEvents();
        const QImage patched = view()->viewport()->grab().toImage();
        const int patchedMaximum = view()->verticalScrollBar()->maximum();
        view()->doItemsLayout();
        QCoreApplication::processEvents();
        EXPECT_EQ(view()->verticalScrollBar()->maximum(), patchedMaximum) << "step " << step;
        EXPECT_TRUE(view()->viewport()->grab().toImage() == patched) << "step " << step;
    }

    RecollectionView reference_;
    int next_ = 0;
};

TEST_F(ShownRows, AfterAnyMixOfEditsAndMovesTheViewShowsWhatARebuiltViewShows) {
    shape::build(tree(), "a\n  b\n    c\n  d\ne\nf\n  g\n  h\n    i\n    j\nk\nl\n  m\nn\no\np\n");
    nameNewNodes();
    view()->setFocus();
    view()->selectNode(tree().firstRoot());

    // Keys of the tree page: add a root, add a child, delete, move, expand,
    // collapse, expand everything below.
    const std::vector<std::pair<int, Qt::KeyboardModifiers>> keys{
        {Qt::Key_Insert, Qt::NoModifier}, {Qt::Key_Insert, Qt::ShiftModifier}, {Qt::Key_Insert, Qt::ShiftModifier},
        {Qt::Key_Delete, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},   {Qt::Key_Up, Qt::NoModifier},
        {Qt::Key_Down, Qt::NoModifier},   {Qt::Key_Down, Qt::NoModifier},     {Qt::Key_PageUp, Qt::NoModifier},
        {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_Home, Qt::NoModifier},   {Qt::Key_End, Qt::NoModifier},
        {Qt::Key_Right, Qt::NoModifier},  {Qt::Key_Right, Qt::NoModifier},    {Qt::Key_Left, Qt::NoModifier},
        {Qt::Key_Asterisk, Qt::KeypadModifier}};
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::size_t> pick(0, keys.size() - 1);
    int edits = 0;
    for (int step = 0; step < 600; ++step) {
        const auto [key, modifiers] = keys[pick(random)];
        const std::size_t before = tree().count();
        press(key, modifiers);
        edits += tree().count() != before;
        nameNewNodes();
        // An emptied tree starts again from a few roots.
        if (tree().count() == 0) {
            press(Qt::Key_Insert);
            press(Qt::Key_Insert);
            nameNewNodes();
            view()->selectNode(tree().firstRoot());
        }
        ASSERT_EQ(rowsOf(*view()), expectedRows()) << "step " << step << " key " << key;
        if (step % 5 == 4)
            expectSameAfterRebuild(step);
    }
    EXPECT_GT(edits, 150);
}

// A tree read in one go (as a file is opened) is laid out straight from the
// tree: it looks, scrolls and walks exactly as Qt's own layout of it.
TEST_F(ShownRows, ATreeReadInOneGoLooksAsQtsOwnLayoutOfIt) {
    std::string outline;
    for (int i = 0; i < 60; ++i) {
        outline += "r" + std::to_string(i) + "\n";
        if (i % 3 == 0)
            outline += "  c" + std::to_string(i) + "\n";
    }
    outline += "last\n  child\n";
    {
        TreeBatch batch(tree());
        shape::build(tree(), outline);
    }
    QCoreApplication::processEvents();
    const std::string rows = rowsOf(*view());
    const int maximum = view()->verticalScrollBar()->maximum();
    ASSERT_GT(maximum, 0);
    const QImage top = view()->viewport()->grab().toImage();
    view()->verticalScrollBar()->setValue(maximum);
    const QImage bottom = view()->viewport()->grab().toImage();

    view()->verticalScrollBar()->setValue(0);
    view()->doItemsLayout();
    EXPECT_EQ(rowsOf(*view()), rows);
    EXPECT_EQ(view()->verticalScrollBar()->maximum(), maximum);
    EXPECT_TRUE(view()->viewport()->grab().toImage() == top);
    view()->verticalScrollBar()->setValue(maximum);
    EXPECT_TRUE(view()->viewport()->grab().toImage() == bottom);
}

}  // namespace
