#pragma once
// The tree view of the tree page. It draws the nodes the way the program
// always has (dotted lines and +/- boxes, also at the root; only the label
// highlighted, and only while the view has the focus), keeps the selection
// on a right click, on a click where there is no node and while the mouse
// moves with a button held (nodes cannot be dragged), moves the selection
// to a node being collapsed when the selected node goes out of sight with
// it, opens its context menu at the pointer or, from the
// keyboard, at the selected node, and edits a node's text in place under
// the rule of base/SingleLineInput.h. A failure in the drawing or editing
// it asks of the model and delegate is shown afterwards, never thrown
// through Qt's own work. Qt's layout of expanded nodes recurses once per
// level, so it runs on a stack sized for the tree: any depth works. A node
// added or removed changes only its own rows, and a tree just read is laid
// out one row per root straight from the tree (tree/ShownRows.h), so edits
// and opens cost the same with a million nodes as with a few.

#include "outline/RecollectionTree.h"
#include "tree/ShownRows.h"

#include <QTreeView>

#include <functional>

class QMenu;

class RecollectionView : public QTreeView {
public:
    explicit RecollectionView(QWidget* parent = nullptr);

    /// The menu opened by a right click or the keyboard's menu key.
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

    void setModel(QAbstractItemModel* model) override;
    void reset() override;
    /// Lays out the expanded nodes on a stack sized for the tree's depth.
    void doItemsLayout() override;

    /// How many levels "*" expands below the current node. Qt's layout
    /// costs the square of the expanded depth, so this keeps a deep chain
    /// responsive; "*" again on a node at the bottom goes further.
    static constexpr std::size_t kExpandAllLevels = 1000;
    /// Expands `index` and every node below it down to kExpandAllLevels
    /// levels beneath it, without recursion; the view is laid out once.
    void expandBelow(const QModelIndex& index);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // A node added or removed changes only its own rows of the view, not
    // the rows of the whole tree (tree/ShownRows.h).
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void openMenuAt(const QPoint& globalPos);
    bool onNothing(const QMouseEvent* event) const;
    void selectIfHiddenBelow(const QModelIndex& collapsed);
    void afterRowsRemoved(const QModelIndex& parent, int start, int end);
    void repaintFrom(int item);
    // Runs work of the base view that may lay out expanded levels.
    void deep(const std::function<void()>& work);

    QMenu* menu_ = nullptr;
    // The left button went down where there is no node.
    bool pressedOnNothing_ = false;
    // The view hears of removed rows here rather than in QTreeView.
    bool removalsPatched_ = false;
    shown_rows::Removal removal_;
    // The model was reset and the view not laid out since: nothing is
    // expanded, one row per root.
    bool justReset_ = false;
};
