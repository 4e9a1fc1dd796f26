#pragma once
// The tree view of the tree page: Qt's own QTreeView over RecollectionModel
// with the program's look (tree/BranchStyle.h, tree/NodeDelegate.h) and
// rules. It keeps the selection on a right click, on a click where there is
// no node and while the mouse moves with a button held (nodes cannot be
// dragged); moves the selection to a node being collapsed when the selected
// node goes out of sight with it; opens its context menu at the pointer or,
// from the keyboard (the menu key or Shift+F10), at the selected node;
// selects the first node on the first arrow key when none is selected; and
// edits a node's text in place at any depth, scrolling sideways to a node
// indented past its right edge. A failure in the drawing or editing it asks
// of the model and delegate is shown afterwards, never thrown through Qt's
// own work.
//
// All rows have one height, so Qt lays out a million rows without asking
// for the size of any. Qt's layout of expanded nodes recurses once per
// level: while a chain deeper than kLevelsOnThreadStack is expanded, the
// view's work runs on a stack of its own (tree/DeepStack.h), so any depth
// works. A layout that runs out of memory leaves the view consistent with
// the tree: everything collapsed, or, when not even the roots fit, the
// tree emptied, and the failure shown.
//
// Screen readers read it as a tree of items (base/AccessibleItemView.h) and
// hear its changes and its focus from tree/TreeAnnouncer.h, in place of
// Qt's own announcements, which name rows of a flat table.

#include "outline/RecollectionTree.h"
#include "tree/DeepStack.h"

#include <QTreeView>

#include <cstddef>
#include <functional>

class QMenu;
class TreeAnnouncer;

class RecollectionView : public QTreeView {
public:
    explicit RecollectionView(QWidget* parent = nullptr);

    /// The menu opened by a right click or from the keyboard.
    void setContextMenu(QMenu* menu);
    QMenu* contextMenu() const { return menu_; }

    /// The selected node, or NoNode.
    NodeId selectedNode() const;
    /// Makes `node` the selected and current node (NoNode clears both).
    void selectNode(NodeId node);
    /// Starts in-place editing of the node's text; false if it cannot.
    bool editNode(NodeId node);

    /// Where the context menu opens from the keyboard, in global coordinates:
    /// the lower-left corner of the selected node's label, or the view's
    /// top-left corner when no node is selected.
    QPoint keyboardMenuPosition() const;
    /// The label of a node (its text with a margin), in viewport coordinates.
    QRect labelRect(const QModelIndex& index) const;

    /// How many levels "*" expands below the current node. Qt's layout
    /// costs the square of the expanded depth, so this keeps a deep chain
    /// responsive; "*" again on a node at the bottom goes further.
    static constexpr std::size_t kExpandAllLevels = 1000;
    /// Expands `index` and every node below it down to kExpandAllLevels
    /// levels beneath it, without recursion; the view is laid out once.
    void expandBelow(const QModelIndex& index);

    /// Levels of expanded nodes that Qt's layout may recurse through on
    /// the thread's own stack: a few hundred kilobytes, far inside any
    /// thread's stack. Deeper expansions run the view's work on its own.
    static constexpr std::size_t kLevelsOnThreadStack = 1000;
    /// Bytes of the view's own stack; 0 until a chain deeper than
    /// kLevelsOnThreadStack is first expanded.
    std::size_t ownStackBytes() const { return deepStack_.size(); }

    void setModel(QAbstractItemModel* model) override;
    void reset() override;
    /// Lays out the expanded nodes, on the view's own stack when they go
    /// deep; a layout that runs out of memory is recovered from.
    void doItemsLayout() override;
    /// Also scrolls sideways, so that the node's label starts in the view.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void openMenuAt(const QPoint& globalPos);
    bool onNothing(const QMouseEvent* event) const;
    void selectIfHiddenBelow(const QModelIndex& collapsed);
    void noteExpanded(const QModelIndex& index);
    void fitColumnToDepth();
    int labelLeft(const QModelIndex& index) const;
    // Runs work of the base view that may lay out expanded levels.
    void deep(const std::function<void()>& work);
    void recoverFromFailedLayout();

    QMenu* menu_ = nullptr;
    TreeAnnouncer* announcer_;
    // The left button went down where there is no node.
    bool pressedOnNothing_ = false;
    // The level of the deepest row a node expanded since the last reset
    // may show (1: children of a root), 0 when none was expanded. Never
    // lowered before a reset: it bounds how deep Qt's layout may recurse.
    std::size_t deepestRowLevel_ = 0;
    DeepStack deepStack_;
    // Nodes the memory for Qt's record of shown rows was last made sure of.
    std::size_t rowsRoom_ = 0;
};
