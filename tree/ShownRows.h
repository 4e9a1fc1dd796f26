#pragma once
// The tree view keeps a list of the rows it shows (each expanded node's
// children follow it). Qt rebuilds the whole list whenever a root is added,
// a child is added under an expanded node or any node is removed: with
// 250,000 roots that is several milliseconds for a one-node edit. These
// functions patch the list for the single node an edit adds or removes,
// leaving it exactly as a rebuild would, and decline whatever they were not
// made for, so that the view rebuilds as usual.
//
// They read and write Qt's own record of the view (its private part), and
// rely on the model naming a node by an id that outlives row changes, as
// RecollectionModel's indexes do.

#include <QModelIndex>

class QTreeView;

namespace shown_rows {

/// What changed in the list: rows from `firstChanged` down look different
/// (a repaint from there is enough); `handled` is false when the list was
/// left for the view to rebuild.
struct Patch {
    bool handled = false;
    int firstChanged = -1;
};

/// After the model appended `row` as the last child of `parent` (an
/// invalid parent: a root): adds its row if Qt would rebuild the list.
Patch rowAppended(QTreeView& view, const QModelIndex& parent, int row);

/// Where the removal of `row` under `parent` will touch the list, taken
/// before the model removes it.
struct Removal {
    bool handled = false;
    int item = -1;        // the node's own shown row, -1 when not shown
    int count = 0;        // shown rows going with it, the node's included
    int parentItem = -1;  // the parent's shown row, -1 for a root or a hidden parent
    bool parentShown = false;
    bool hadMoreSiblings = false;
};
Removal planRemoval(QTreeView& view, const QModelIndex& parent, int row);

/// After the model removed the row: carries `removal` out.
Patch rowRemoved(QTreeView& view, const Removal& removal, const QModelIndex& parent, int row);

/// What the view does after any removal once its rows are right: editors
/// follow their rows, the removing state ends, assistive tools hear of it.
void finishRemoval(QTreeView& view, const QModelIndex& parent, int start, int end);

/// Drops the list (the view rebuilds it when next asked), as Qt does
/// before a removal it does not patch.
void forgetRows(QTreeView& view);

/// Lays out a tree in which no node is expanded (as after the model was
/// reset): one row per root. False, leaving the list alone, when a node is
/// expanded, a row hidden, or the model is not RecollectionModel.
bool layOutRootsOnly(QTreeView& view, int rowHeight);

/// The top of a shown row in viewport coordinates.
int rowTop(const QTreeView& view, int item);

}  // namespace shown_rows
