#pragma once
// What a screen reader reads of the tree view: a tree of items as deep as
// the recollection tree, each item the child of its parent's item. An item
// tells its text, whether it can be expanded and is expanded or collapsed,
// whether it is out of sight (under a collapsed parent, or scrolled away),
// and its level and place among its siblings: in its description, read
// aloud ("уровень 2, 1 из 3"), and from Qt 6.8 on also as AT-SPI's "level",
// "posinset" and "setsize" attributes. Children of a collapsed item are
// there too, marked invisible, so a child added under it can be announced.
//
// Qt's own interface for a tree view shows only the rows laid out at the
// moment, as the cells of a flat table, with the header even when it is
// hidden; that one is replaced for the program's tree view.

#include <QAccessibleWidget>
#include <QHash>

class QModelIndex;
class QTreeView;

/// Lets RecollectionView be read through AccessibleTree. Called before the
/// first view is made; calling it again does nothing.
void installAccessibleTree();

class AccessibleTree : public QAccessibleWidget {
public:
    explicit AccessibleTree(QTreeView* view);
    ~AccessibleTree() override;

    /// The interface of a view's tree (nullptr when the view has none of
    /// this kind, such as when accessibility is off).
    static AccessibleTree* of(QTreeView* view);

    /// The interface of the item at `index`, the same one for as long as
    /// its node lives; nullptr for an invalid index.
    QAccessibleInterface* item(const QModelIndex& index) const;
    /// Drops the interfaces of items whose nodes are gone.
    void forgetGoneItems();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QTreeView* treeView() const;

    // Item interfaces by the index's internal id (the node).
    mutable QHash<quintptr, QAccessible::Id> items_;
};
