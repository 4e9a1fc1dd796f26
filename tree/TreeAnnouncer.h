#pragma once
// Tells screen readers what happens in the tree view, item by item (see
// base/AccessibleItemView.h): an item added (also under a collapsed parent),
// renamed, removed, expanded or collapsed, selected, and which item has
// the keyboard focus. Nothing here moves the selection or the focus.
//
// The focus a reader hears is the current item while the view has the
// keyboard and that item is selected, otherwise the view itself: after the
// first arrow key, after the in-place editor closes, after another window
// gives the keyboard back.

#include <QAccessible>
#include <QObject>
#include <QPersistentModelIndex>

#include <vector>

class QAbstractItemModel;
class QItemSelection;
class QTreeView;

class TreeAnnouncer : public QObject {
public:
    explicit TreeAnnouncer(QTreeView* view);

    /// Follows the view's model (after the view's setModel).
    void follow(QAbstractItemModel* model);

    /// The view got the keyboard focus: once Qt has announced the view, the
    /// current item is announced.
    void focusEntered();
    void focusLeft();
    void currentChanged();
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    /// While one lives, expansions are not announced one by one ("*"
    /// expands whole subtrees); the caller announces the one it made.
    class Quiet {
    public:
        explicit Quiet(TreeAnnouncer& announcer) : announcer_(announcer) { ++announcer_.quiet_; }
        ~Quiet() { --announcer_.quiet_; }

    private:
        TreeAnnouncer& announcer_;
    };
    void expandedOrCollapsed(const QModelIndex& index);

private:
    void inserted(const QModelIndex& parent, int first, int last);
    void aboutToBeRemoved(const QModelIndex& parent, int first, int last);
    // Posts `type` for the rows first..last under `parent` (a batch's first
    // rows only, see kItemsAnnounced).
    void postForRows(const QModelIndex& parent, int first, int last, QAccessible::Event type);
    void removed(const QModelIndex& parent);
    void renamed(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void reset();
    void announceFocus();
    void childrenCame(const QModelIndex& parent, int before);

    QTreeView* view_;
    std::vector<QMetaObject::Connection> followed_;
    // The item last announced as focused, while the view has the focus.
    QPersistentModelIndex announced_;
    int quiet_ = 0;
};
