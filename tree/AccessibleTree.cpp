/*
 * Presents the rows of a QTreeView to assistive tools as nested items. A factory registered with
 * Qt makes an AccessibleTree for a RecollectionView, and item() turns model indexes into item
 * interfaces on demand. An item goes back through AccessibleTree::of() to reach its parent item
 * and its children, so they all share one cache. Qt's accessibility registry owns the item
 * objects, while items_ keeps their ids by node. Text, state and position are read from the model
 * and the view at the moment of the question, not stored.
 */
#include "tree/AccessibleTree.h"

#include "tree/RecollectionView.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

namespace {

// The ancestor of `index` (or `index` itself) whose parent is `top`;
// invalid when `top` is not above it.
QModelIndex ancestorBelow(QModelIndex index, const QModelIndex& top) {
    // Climbs until the parent is `top`. From a grandchild of `top` it stops at the child in
    // between; from `top` itself it climbs past the root and ends invalid. With an invalid `top`
    // it ends at the root item of the branch.
    while (index.isValid() && index.parent() != top)
        index = index.parent();
    return index;
}

// One row as an accessible object. It stays registered with Qt by id and can outlast its row or
// the view, so the overrides check isValid() or view_ before they use either.
class AccessibleTreeItem : public QAccessibleInterface,
                           public QAccessibleActionInterface
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    ,
                           public QAccessibleAttributesInterface
#endif
{
public:
    AccessibleTreeItem(QTreeView* view, const QModelIndex& index) : view_(view), index_(index) {}

    QModelIndex index() const { return index_; }

    bool isValid() const override { return view_ && index_.isValid(); }
    // No QObject stands behind an item, so Qt knows it by its registered id, and window() has to
    // name the window itself.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override {
        if (!isValid())
            return nullptr;
        const QModelIndex up = index_.parent();
        // A root item hangs under the view's own interface, not under another item.
        if (!up.isValid())
            return QAccessible::queryAccessibleInterface(view_);
        AccessibleTree* tree = AccessibleTree::of(view_);
        return tree ? tree->item(up) : nullptr;
    }

    QAccessibleInterface* child(int row) const override {
        AccessibleTree* tree = isValid() ? AccessibleTree::of(view_) : nullptr;
        return tree ? tree->item(view_->model()->index(row, 0, index_)) : nullptr;
    }

    int childCount() const override { return isValid() ? view_->model()->rowCount(index_) : 0; }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* item = dynamic_cast<const AccessibleTreeItem*>(child);
        // A deeper descendant is refused too: its parent is a different index, so it is no direct
        // child.
        if (!isValid() || !item || !item->isValid() || item->index_.parent() != index_)
            return -1;
        return item->index_.row();
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        if (!isValid() || !shown())
            return nullptr;
        // indexAt() takes viewport coordinates and may hit a descendant several levels down. The
        // direct child leading to it is returned, from which the caller can descend further. A
        // point on this item's own row gives nullptr.
        const QModelIndex at = view_->indexAt(view_->viewport()->mapFromGlobal(QPoint(x, y)));
        AccessibleTree* tree = AccessibleTree::of(view_);
        return tree ? tree->item(ancestorBelow(at, index_)) : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return index_.data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            // What a reader speaks of the item's place: its level from 1
            // for the roots and its position among its siblings.
            return QStringLiteral("уровень %1, %2 из %3")
                .arg(level())
                .arg(index_.row() + 1)
                .arg(view_->model()->rowCount(index_.parent()));
        default:
            return {};
        }
    }

    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid() || !shown())
            return {};
        const QRect r = view_->visualRect(index_);
        // Without a laid out rectangle there is no place to report; mapping an empty one would
        // give a false position on the screen.
        if (r.isEmpty())
            return {};
        return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QAccessible::State state() const override {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        const QItemSelectionModel* selection = view_->selectionModel();
        st.selectable = true;
        st.focusable = true;
        st.editable = true;
        const bool selected = selection && selection->isSelected(index_);
        st.selected = selected;
        // A current row that is not selected does not count as focused, in agreement with
        // AccessibleTree::focusChild().
        st.focused = selected && view_->hasFocus() && view_->currentIndex() == index_;
        if (view_->model()->hasChildren(index_)) {
            st.expandable = true;
            st.expanded = view_->isExpanded(index_);
            st.collapsed = !st.expanded;
        }
        // The two flags exclude each other: invisible is a row under a collapsed ancestor,
        // offscreen one whose ancestors are all expanded but which lies outside the viewport.
        if (!shown())
            st.invisible = true;
        else if (!view_->viewport()->rect().intersects(view_->visualRect(index_)))
            st.offscreen = true;
        return st;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast must come before the conversion to void*: with several base classes the action
        // part lies at another address than the object's start.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (type == QAccessible::AttributesInterface)
            return static_cast<QAccessibleAttributesInterface*>(this);
#endif
        return nullptr;
    }

    // What an assistive tool may do with an item, as the keyboard does:
    // make it the selected one, and open or close it (UI Automation's
    // expand and collapse ask for the menu action).
    QStringList actionNames() const override {
        if (!isValid())
            return {};
        if (view_->model()->hasChildren(index_))
            return {setFocusAction(), showMenuAction()};
        return {setFocusAction()};
    }

    void doAction(const QString& action) override {
        if (!isValid())
            return;
        if (action == setFocusAction()) {
            view_->setFocus(Qt::OtherFocusReason);
            view_->selectionModel()->setCurrentIndex(index_, QItemSelectionModel::ClearAndSelect);
        } else if (action == showMenuAction() && view_->model()->hasChildren(index_)) {
            // One action serves both ways, so its effect depends on the present state: an expanded
            // item closes, a collapsed one opens.
            view_->setExpanded(index_, !view_->isExpanded(index_));
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QList<QAccessible::Attribute> attributeKeys() const override {
        return {QAccessible::Attribute::Level, QAccessible::Attribute::Custom};
    }

    QVariant attributeValue(QAccessible::Attribute key) const override {
        if (!isValid())
            return {};
        switch (key) {
        case QAccessible::Attribute::Level:
            return level();
        case QAccessible::Attribute::Custom:
            // Positions count from 1: row 0 among three siblings gives posinset "1" and setsize
            // "3".
            return QVariant::fromValue(QHash<QString, QString>{
                {QStringLiteral("posinset"), QString::number(index_.row() + 1)},
                {QStringLiteral("setsize"), QString::number(view_->model()->rowCount(index_.parent()))}});
        default:
            return {};
        }
    }
#endif

private:
    int level() const {
        // Counts the item itself and then its ancestors: a root gives 1, its grandchild 3.
        int levels = 1;
        for (QModelIndex up = index_.parent(); up.isValid(); up = up.parent())
            ++levels;
        return levels;
    }

    // On the screen unless a parent is collapsed.
    bool shown() const {
        for (QModelIndex up = index_.parent(); up.isValid(); up = up.parent())
            if (!view_->isExpanded(up))
                return false;
        return true;
    }

    // Becomes null when the view is destroyed, which makes isValid() false.
    QPointer<QTreeView> view_;
    // Follows its row when others are inserted or removed around it, and turns invalid when the
    // row itself is removed.
    QPersistentModelIndex index_;
};

// Returning nullptr for other objects lets Qt go on to its remaining factories. Qt takes ownership
// of the interface returned.
QAccessibleInterface* makeAccessibleTree(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<RecollectionView*>(object))
        return new AccessibleTree(view);
    return nullptr;
}

}  // namespace

void installAccessibleTree() {
    // The initializer of a local static runs once, so later calls do not reach installFactory().
    static const bool installed = [] {
        QAccessible::installFactory(makeAccessibleTree);
        return true;
    }();
    (void)installed;
}

AccessibleTree::AccessibleTree(QTreeView* view) : QAccessibleWidget(view, QAccessible::Tree) {}

AccessibleTree::~AccessibleTree() {
    // The items are registered with Qt under their ids and would not go away with the hash, which
    // holds only numbers.
    for (const QAccessible::Id id : std::as_const(items_))
        QAccessible::deleteAccessibleInterface(id);
}

AccessibleTree* AccessibleTree::of(QTreeView* view) {
    // The query makes the interface through the factory if the view has none yet. The cast turns
    // an interface of another kind into nullptr.
    return view ? dynamic_cast<AccessibleTree*>(QAccessible::queryAccessibleInterface(view)) : nullptr;
}

QTreeView* AccessibleTree::treeView() const {
    return static_cast<QTreeView*>(widget());
}

QAccessibleInterface* AccessibleTree::item(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != treeView()->model())
        return nullptr;
    // The internal id alone does not prove a match: a new node may get the id of a removed one. An
    // entry is reused only while its interface is valid and still points at this index; otherwise
    // it is deleted, and pointers to it held elsewhere dangle.
    const auto known = items_.constFind(index.internalId());
    if (known != items_.constEnd()) {
        auto* item = dynamic_cast<AccessibleTreeItem*>(QAccessible::accessibleInterface(*known));
        if (item && item->isValid() && item->index() == index)
            return item;
        QAccessible::deleteAccessibleInterface(*known);
        items_.erase(known);
    }
    auto* item = new AccessibleTreeItem(treeView(), index);
    // Registration hands the object to Qt, so it must later be removed through its id, not with
    // delete.
    items_.insert(index.internalId(), QAccessible::registerAccessibleInterface(item));
    return item;
}

void AccessibleTree::forgetGoneItems() {
    for (auto it = items_.begin(); it != items_.end();) {
        QAccessibleInterface* item = QAccessible::accessibleInterface(*it);
        if (item && item->isValid()) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(*it);
        // erase() returns the next entry, so the loop advances either here or by the increment
        // above, not both.
        it = items_.erase(it);
    }
}

int AccessibleTree::childCount() const {
    const QAbstractItemModel* model = treeView()->model();
    return model ? model->rowCount() : 0;
}

QAccessibleInterface* AccessibleTree::child(int index) const {
    const QAbstractItemModel* model = treeView()->model();
    return model ? item(model->index(index, 0)) : nullptr;
}

int AccessibleTree::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const AccessibleTreeItem*>(child);
    // Only root items are direct children of the tree; a nested item gets -1 here and its row from
    // its parent item.
    if (!item || !item->isValid() || item->index().parent().isValid() || item->index().model() != treeView()->model())
        return -1;
    return item->index().row();
}

QAccessibleInterface* AccessibleTree::focusChild() const {
    const QModelIndex current = treeView()->currentIndex();
    if (current.isValid() && treeView()->selectionModel()->isSelected(current))
        return item(current);
    return QAccessibleWidget::focusChild();
}

QAccessibleInterface* AccessibleTree::childAt(int x, int y) const {
    const QModelIndex at = treeView()->indexAt(treeView()->viewport()->mapFromGlobal(QPoint(x, y)));
    // Gives the root item whose branch contains the point, even when a deeper row was hit. Empty
    // space below the rows yields an invalid index and so nullptr.
    return item(ancestorBelow(at, QModelIndex()));
}
