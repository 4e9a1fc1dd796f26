#include "tree/TreeAnnouncer.h"

#include "base/AccessibleItemView.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QTreeView>

#include <algorithm>

namespace {

// A batch larger than this (none of the commands makes one) is left to the
// reader to read again rather than announced item by item.
constexpr int kItemsAnnounced = 100;

void post(QAccessibleInterface* item, QAccessible::Event type) {
    if (!item)
        return;
    QAccessibleEvent event(item, type);
    QAccessible::updateAccessibility(&event);
}

// An item opened or closed.
QAccessible::State expansion() {
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    return changed;
}

// An item that gained its first child (now collapsed or expanded, as it
// was) or lost its last (now neither).
QAccessible::State expandability(QAccessibleInterface* item) {
    QAccessible::State changed;
    changed.expandable = true;
    if (item) {
        const QAccessible::State now = item->state();
        changed.expanded = !now.expandable || now.expanded;
        changed.collapsed = !now.expandable || now.collapsed;
    }
    return changed;
}

// Tells that states of `item` changed: Qt's own event, which UI Automation
// passes on, and a change of the description, which tells the item's state
// in words and which Qt's AT-SPI bridge passes on where it drops a change of
// the expanded and collapsed states.
void announceStates(QAccessibleInterface* item, QAccessible::State changed) {
    if (!item)
        return;
    QAccessibleStateChangeEvent event(item, changed);
    QAccessible::updateAccessibility(&event);
    post(item, QAccessible::DescriptionChanged);
}

}  // namespace

TreeAnnouncer::TreeAnnouncer(QTreeView* view) : QObject(view), view_(view) {
    connect(view, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (quiet_ == 0)
            expandedOrCollapsed(index);
    });
    connect(view, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (quiet_ == 0)
            expandedOrCollapsed(index);
    });
}

void TreeAnnouncer::follow(QAbstractItemModel* model) {
    for (const QMetaObject::Connection& c : followed_)
        disconnect(c);
    followed_.clear();
    announced_ = QPersistentModelIndex();
    if (!model)
        return;
    followed_.push_back(connect(model, &QAbstractItemModel::rowsInserted, this, &TreeAnnouncer::inserted));
    followed_.push_back(
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TreeAnnouncer::aboutToBeRemoved));
    followed_.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this,
                                [this](const QModelIndex& parent, int, int) { removed(parent); }));
    followed_.push_back(connect(model, &QAbstractItemModel::dataChanged, this,
                                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                                    renamed(topLeft, bottomRight);
                                }));
    followed_.push_back(connect(model, &QAbstractItemModel::modelReset, this, &TreeAnnouncer::reset));
}

void TreeAnnouncer::postForRows(const QModelIndex& parent, int first, int last, QAccessible::Event type) {
    AccessibleItemView* tree = QAccessible::isActive() ? AccessibleItemView::of(view_) : nullptr;
    if (!tree)
        return;
    for (int row = first; row <= std::min(last, first + kItemsAnnounced - 1); ++row)
        post(tree->item(view_->model()->index(row, 0, parent)), type);
}

void TreeAnnouncer::inserted(const QModelIndex& parent, int first, int last) {
    if (!QAccessible::isActive())
        return;
    // Each new item is announced as a new child of its parent, whether or
    // not the parent is expanded.
    postForRows(parent, first, last, QAccessible::ObjectCreated);
    childrenCame(parent, first);
}

void TreeAnnouncer::childrenCame(const QModelIndex& parent, int before) {
    // A parent that had no children can now be expanded.
    if (before == 0 && parent.isValid())
        if (AccessibleItemView* tree = AccessibleItemView::of(view_)) {
            QAccessibleInterface* item = tree->item(parent);
            announceStates(item, expandability(item));
        }
}

void TreeAnnouncer::aboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    // Announced while the items are still there to be named.
    postForRows(parent, first, last, QAccessible::ObjectDestroyed);
}

void TreeAnnouncer::removed(const QModelIndex& parent) {
    AccessibleItemView* tree = QAccessible::isActive() ? AccessibleItemView::of(view_) : nullptr;
    if (!tree)
        return;
    tree->forgetGoneItems();
    // A parent whose last child went can no longer be expanded.
    if (parent.isValid() && view_->model()->rowCount(parent) == 0) {
        QAccessibleInterface* item = tree->item(parent);
        announceStates(item, expandability(item));
    }
}

void TreeAnnouncer::renamed(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    AccessibleItemView* tree = QAccessible::isActive() ? AccessibleItemView::of(view_) : nullptr;
    if (!tree || !topLeft.isValid())
        return;
    for (int row = topLeft.row(); row <= std::min(bottomRight.row(), topLeft.row() + kItemsAnnounced - 1); ++row)
        post(tree->item(topLeft.siblingAtRow(row)), QAccessible::NameChanged);
}

void TreeAnnouncer::reset() {
    // A new tree (the passage, a file opened): the reader reads it anew
    // from the view; no item of the old one is left.
    announced_ = QPersistentModelIndex();
    if (AccessibleItemView* tree = QAccessible::isActive() ? AccessibleItemView::of(view_) : nullptr)
        tree->forgetGoneItems();
}

void TreeAnnouncer::expandedOrCollapsed(const QModelIndex& index) {
    if (AccessibleItemView* tree = QAccessible::isActive() ? AccessibleItemView::of(view_) : nullptr)
        announceStates(tree->item(index), expansion());
}

void TreeAnnouncer::focusEntered() {
    announced_ = QPersistentModelIndex();
    // Qt announces the view itself right after this; the item follows it.
    QMetaObject::invokeMethod(this, &TreeAnnouncer::announceFocus, Qt::QueuedConnection);
}

void TreeAnnouncer::focusLeft() {
    announced_ = QPersistentModelIndex();
}

void TreeAnnouncer::currentChanged() {
    announceFocus();
}

void TreeAnnouncer::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    AccessibleItemView* tree = QAccessible::isActive() ? AccessibleItemView::of(view_) : nullptr;
    if (!tree)
        return;
    for (const QModelIndex& index : deselected.indexes())
        post(tree->item(index), QAccessible::SelectionRemove);
    for (const QModelIndex& index : selected.indexes())
        post(tree->item(index), QAccessible::SelectionAdd);
    // The first arrow key selects the node that was current already.
    announceFocus();
}

void TreeAnnouncer::announceFocus() {
    // While the in-place editor is open, it has the keyboard.
    if (!QAccessible::isActive() || !view_->hasFocus())
        return;
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !view_->selectionModel()->isSelected(current) || current == announced_)
        return;
    AccessibleItemView* tree = AccessibleItemView::of(view_);
    if (!tree)
        return;
    announced_ = current;
    post(tree->item(current), QAccessible::Focus);
}
