#pragma once
// What a screen reader reads of an item view of the program (the tree, the
// sphere list): its items as children of the view, or, in a tree, of their
// parent's item, as deep as the tree goes. An item tells its text, whether
// it is selected and has the keyboard, whether it is out of sight (under a
// collapsed parent, or scrolled away); a tree item also whether it can be
// expanded and is expanded or collapsed, and its level and place among its
// siblings: in its description, read aloud ("уровень 2, 1 из 3"), and from
// Qt 6.8 on also as AT-SPI's "level", "posinset" and "setsize" attributes.
// Children of a collapsed item are there too, marked invisible, so that a
// child added under it can be announced.
//
// Qt's own interfaces for item views show the rows laid out at the moment
// as the cells of a flat table (a tree's header among them even when it is
// hidden), and report the current row as focused while the keyboard is
// elsewhere; views that are read through this one are made by the factory
// each view installs (tree/RecollectionView.h, list/SphereListBox.h).

#include <QAccessibleWidget>
#include <QHash>

class QAbstractItemView;
class QModelIndex;

class AccessibleItemView : public QAccessibleWidget {
public:
    /// `role` is QAccessible::Tree (items TreeItem) or List (items
    /// ListItem).
    AccessibleItemView(QAbstractItemView* view, QAccessible::Role role);
    ~AccessibleItemView() override;

    /// The interface of a view (nullptr when it is not read through one of
    /// these).
    static AccessibleItemView* of(QAbstractItemView* view);

    /// The interface of the item at `index`, the same one for as long as
    /// its row lives; nullptr for an invalid index.
    QAccessibleInterface* item(const QModelIndex& index) const;
    /// Drops the interfaces of items whose rows are gone.
    void forgetGoneItems();

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    QAbstractItemView* itemView() const;

    // Item interfaces by the index's internal id (a tree's node, a list's
    // row item).
    mutable QHash<quintptr, QAccessible::Id> items_;
};
