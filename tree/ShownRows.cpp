#include "tree/ShownRows.h"

#include "outline/LargeBlocks.h"
#include "tree/RecollectionModel.h"

#include <QTreeView>

#include <algorithm>
#include <cstring>
#include <QtWidgets/private/qtreeview_p.h>

namespace shown_rows {
namespace {

QTreeViewPrivate& rowsOf(QTreeView& view) {
    return *static_cast<QTreeViewPrivate*>(QObjectPrivate::get(&view));
}

const QTreeViewPrivate& rowsOf(const QTreeView& view) {
    return *static_cast<const QTreeViewPrivate*>(QObjectPrivate::get(&view));
}

// Whether the list can be patched at all: it is laid out, nothing is
// hidden or spans columns, and the change is one row of the first column.
bool patchable(const QTreeViewPrivate& d, const QModelIndex& parent) {
    return !d.delayedPendingLayout && !d.viewItems.isEmpty() && d.hiddenIndexes.isEmpty() &&
           d.spanningIndexes.isEmpty() && (!parent.isValid() || parent.column() == 0) && d.model &&
           d.model->columnCount(parent) == 1;
}

// The shown row of the last child of `parentItem` whose rows end just
// before `end`: the row before `end`, or its ancestor at that level.
int lastChildBefore(const QTreeViewPrivate& d, int parentItem, int end) {
    int item = end - 1;
    while (item > parentItem && d.viewItems.at(item).parentItem != parentItem)
        item = d.viewItems.at(item).parentItem;
    return item > parentItem ? item : -1;
}

// Drops the removed node's rows: the shorter side of the list moves over
// them (Qt's list drops its first entries without moving the rest). Then
// one pass over the rows after them (the list may hold a million): rows
// that pointed to a parent further down point to its new place, and the
// node's later siblings, now a row higher among the parent's children, get
// indexes saying so.
void removeRows(QTreeViewPrivate& d, const Removal& removal, const QModelIndex& parent, int row) {
    const auto* recollection = qobject_cast<const RecollectionModel*>(d.model);
    const int size = static_cast<int>(d.viewItems.size());
    const int from = removal.item;
    const int count = removal.count;
    if (from < size - from - count) {
        QTreeViewItem* items = d.viewItems.data();
        std::memmove(static_cast<void*>(items + count), static_cast<const void*>(items),
                     static_cast<std::size_t>(from) * sizeof(QTreeViewItem));
        d.viewItems.remove(0, count);
    } else {
        d.viewItems.remove(from, count);
    }
    QTreeViewItem* items = d.viewItems.data();
    int nextSibling = from;
    for (int i = from, r = row; i < size - count; ++i) {
        QTreeViewItem& item = items[i];
        if (i == nextSibling) {
            if (item.parentItem == removal.parentItem) {
                item.index = recollection ? recollection->indexAt(r, RecollectionModel::nodeOf(item.index))
                                          : d.model->index(r, 0, parent);
                ++r;
                nextSibling = i + 1 + static_cast<int>(item.total);
            } else {
                nextSibling = -1;
            }
        }
        if (item.parentItem >= from)
            item.parentItem -= count;
    }
}

}  // namespace

Patch rowAppended(QTreeView& view, const QModelIndex& parent, int row) {
    QTreeViewPrivate& d = rowsOf(view);
    if (!patchable(d, parent) || row != d.model->rowCount(parent) - 1)
        return {};
    // Qt rebuilds only for a root or a child of a shown, expanded node;
    // everything else it handles cheaply itself.
    int parentItem = -1;
    if (parent != d.root) {
        parentItem = d.viewIndex(parent);
        if (parentItem < 0 || !d.viewItems.at(parentItem).expanded)
            return {};
    }
    const QModelIndex index = d.model->index(row, 0, parent);
    if (!index.isValid() || d.isIndexExpanded(index))
        return {};

    // The new node's rows go after everything shown below its parent.
    const int at = parentItem < 0 ? static_cast<int>(d.viewItems.size())
                                  : parentItem + 1 + static_cast<int>(d.viewItems.at(parentItem).total);
    const int previous = row > 0 ? lastChildBefore(d, parentItem, at) : -1;
    if (row > 0 && (previous < 0 || d.viewItems.at(previous).index.row() != row - 1))
        return {};

    QTreeViewItem item;
    item.index = index;
    item.parentItem = parentItem;
    item.level = parentItem < 0 ? 0 : d.viewItems.at(parentItem).level + 1;
    item.hasChildren = d.hasVisibleChildren(index);
    d.insertViewItems(at, 1, item);
    if (previous >= 0)
        d.viewItems[previous].hasMoreSiblings = true;
    for (int up = parentItem; up >= 0; up = d.viewItems.at(up).parentItem)
        ++d.viewItems[up].total;
    if (parentItem >= 0)
        d.viewItems[parentItem].hasChildren = true;

    // The previous sibling's line now runs on down to the new node; with no
    // previous sibling, the parent's box appears.
    return {true, previous >= 0 ? previous : (parentItem >= 0 ? parentItem : at)};
}

Removal planRemoval(QTreeView& view, const QModelIndex& parent, int row) {
    QTreeViewPrivate& d = rowsOf(view);
    if (!patchable(d, parent))
        return {};
    Removal removal;
    if (parent != d.root) {
        removal.parentItem = d.viewIndex(parent);
        removal.parentShown = removal.parentItem >= 0;
        // Below a collapsed or hidden parent nothing of the node is shown.
        if (!removal.parentShown || !d.viewItems.at(removal.parentItem).expanded) {
            removal.handled = true;
            return removal;
        }
    }
    removal.item = d.viewIndex(d.model->index(row, 0, parent));
    if (removal.item < 0)
        return {};
    const QTreeViewItem& item = d.viewItems.at(removal.item);
    if (item.parentItem != removal.parentItem)
        return {};
    removal.count = 1 + static_cast<int>(item.total);
    removal.hadMoreSiblings = item.hasMoreSiblings;
    removal.handled = true;
    return removal;
}

Patch rowRemoved(QTreeView& view, const Removal& removal, const QModelIndex& parent, int row) {
    QTreeViewPrivate& d = rowsOf(view);
    // Indexes of the removed nodes kept for expanded ones are cleaned up
    // at the next full layout, as after any removal.
    d.hasRemovedItems = true;
    if (removal.item < 0) {
        // A hidden node: only its parent's box may go, with its last child.
        if (!removal.parentShown)
            return {true, -1};
        d.viewItems[removal.parentItem].hasChildren = d.hasVisibleChildren(parent);
        return {true, removal.parentItem};
    }

    const int previous = row > 0 ? lastChildBefore(d, removal.parentItem, removal.item) : -1;
    removeRows(d, removal, parent, row);
    const int size = static_cast<int>(d.viewItems.size());
    for (int up = removal.parentItem; up >= 0; up = d.viewItems.at(up).parentItem)
        d.viewItems[up].total -= removal.count;
    if (removal.parentItem >= 0)
        d.viewItems[removal.parentItem].hasChildren = d.viewItems.at(removal.parentItem).total > 0;
    if (previous >= 0 && !removal.hadMoreSiblings)
        d.viewItems[previous].hasMoreSiblings = false;
    if (d.lastViewedItem >= size)
        d.lastViewedItem = size > 0 ? size - 1 : 0;

    int firstChanged = removal.item;
    if (previous >= 0)
        firstChanged = previous;
    else if (removal.parentItem >= 0)
        firstChanged = removal.parentItem;
    return {true, firstChanged};
}

bool layOutRootsOnly(QTreeView& view, int rowHeight) {
    QTreeViewPrivate& d = rowsOf(view);
    const auto* recollection = qobject_cast<const RecollectionModel*>(d.model);
    if (!recollection || d.root.isValid() || !d.expandedIndexes.isEmpty() || !d.hiddenIndexes.isEmpty() ||
        !d.spanningIndexes.isEmpty())
        return false;
    // What Qt's own layout makes of unexpanded roots, without asking the
    // model through its virtual functions row by row (250,000 roots cost Qt
    // some 30 ms).
    const RecollectionTree& tree = recollection->tree();
    const auto roots = static_cast<int>(tree.childCount(NoNode));
    if (d.uniformRowHeights && roots > 0)
        d.defaultItemHeight = rowHeight;
    // The list of a big file takes megabytes of fresh memory, which fills
    // far faster in huge pages.
    // Room for the rows of edits and expanded nodes to come, so the first
    // of them does not copy the whole list (room never filled costs no
    // memory).
    const qsizetype room = roots + std::max(roots / 4, 1024);
    d.viewItems.clear();
    d.viewItems.reserve(room);
    preferHugePages(d.viewItems.data(), static_cast<std::size_t>(room) * sizeof(QTreeViewItem));
    d.viewItems.resize(roots);
    QTreeViewItem* items = d.viewItems.data();
    for (int i = 0; i < roots; ++i) {
        const NodeId node = tree.child(NoNode, static_cast<std::size_t>(i));
        QTreeViewItem& item = items[i];
        item.index = recollection->indexAt(i, node);
        item.parentItem = -1;
        item.expanded = false;
        item.spanning = false;
        item.hasChildren = tree.childCount(node) > 0;
        item.hasMoreSiblings = i + 1 < roots;
        item.total = 0;
        item.level = 0;
        item.height = 0;
    }
    return true;
}

void finishRemoval(QTreeView& view, const QModelIndex& parent, int start, int end) {
    rowsOf(view)._q_rowsRemoved(parent, start, end);
}

void forgetRows(QTreeView& view) {
    rowsOf(view).viewItems.clear();
}

int rowTop(const QTreeView& view, int item) {
    return rowsOf(view).coordinateForItem(item);
}

}  // namespace shown_rows
