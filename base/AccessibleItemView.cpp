/*
 * Presents the rows of a Qt item view to assistive tools as a hierarchy. AccessibleItemView stands
 * for the view and makes an AccessibleItem the first time item() is asked for an index; lookups by
 * row, by screen point and by focus all end there. An AccessibleItem stores no text or state: it
 * reads them from the model and view at each call, after checking isValid(), and reaches its
 * relatives through AccessibleItemView::of(). The interfaces live in Qt's accessibility cache,
 * while items_ holds only their ids.
 */
#include "base/AccessibleItemView.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>

namespace {

// The ancestor of `index` (or `index` itself) whose parent is `top`;
// invalid when `top` is not above it.
QModelIndex ancestorBelow(QModelIndex index, const QModelIndex& top) {
    // Climbing stops at the first index whose parent is `top`: with A/B/C and `top` A, C moves up
    // to B and B is returned. Starting at a valid `top` itself climbs past it to an invalid index,
    // so a point on an item's own row yields no child.
    while (index.isValid() && index.parent() != top)
        index = index.parent();
    return index;
}

class AccessibleItem : public QAccessibleInterface,
                       public QAccessibleActionInterface
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    ,
                       public QAccessibleAttributesInterface
#endif
{
public:
    AccessibleItem(QAbstractItemView* view, const QModelIndex& index) : view_(view), index_(index) {}

    QModelIndex index() const { return index_; }

    bool isValid() const override { return view_ && index_.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }

    QAccessibleInterface* parent() const override {
        if (!isValid())
            return nullptr;
        const QModelIndex up = index_.parent();
        if (!up.isValid())
            return QAccessible::queryAccessibleInterface(view_);
        AccessibleItemView* items = AccessibleItemView::of(view_);
        return items ? items->item(up) : nullptr;
    }

    QAccessibleInterface* child(int row) const override {
        AccessibleItemView* items = isValid() ? AccessibleItemView::of(view_) : nullptr;
        return items ? items->item(view_->model()->index(row, 0, index_)) : nullptr;
    }

    int childCount() const override { return isValid() ? view_->model()->rowCount(index_) : 0; }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* item = dynamic_cast<const AccessibleItem*>(child);
        if (!isValid() || !item || !item->isValid() || item->index_.parent() != index_)
            return -1;
        return item->index_.row();
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        if (!isValid() || !shown())
            return nullptr;
        // indexAt() may return a deeper descendant, so the result is brought back to the direct
        // child above it; a caller descends by asking that child in turn.
        const QModelIndex at = view_->indexAt(view_->viewport()->mapFromGlobal(QPoint(x, y)));
        AccessibleItemView* items = AccessibleItemView::of(view_);
        return items ? items->item(ancestorBelow(at, index_)) : nullptr;
    }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return index_.data(Qt::DisplayRole).toString();
        case QAccessible::Description:
            // A reader finds a list row's place itself; in a tree it is
            // told the level (1 for the roots), the place among the
            // siblings and, for an item with sub-items, whether they show.
            // The state is also in the item's states, but Qt's AT-SPI
            // bridge sends no event when it changes; a change of the
            // description it does send.
            if (!tree())
                return {};
            // The second of three children of a root gives "уровень 2, 2 из 3"; the expansion part
            // is empty when it has no sub-items.
            return QStringLiteral("уровень %1, %2 из %3").arg(level()).arg(place()).arg(siblings()) + expansion();
        default:
            return {};
        }
    }

    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid() || !shown())
            return {};
        const QRect r = view_->visualRect(index_);
        if (r.isEmpty())
            return {};
        return QRect(view_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override { return tree() ? QAccessible::TreeItem : QAccessible::ListItem; }

    QAccessible::State state() const override {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        const QItemSelectionModel* selection = view_->selectionModel();
        st.selectable = true;
        st.focusable = true;
        st.selected = selection && selection->isSelected(index_);
        // The row the keyboard is on, only while the view has the keyboard.
        // In the tree that is the selected node (the first arrow key
        // selects one); a list's current row is its keyboard's, selected or
        // not, as Qt announces it.
        st.focused = view_->hasFocus() && view_->currentIndex() == index_ && (st.selected || !tree());
        if (tree() && view_->model()->hasChildren(index_)) {
            st.expandable = true;
            st.expanded = tree()->isExpanded(index_);
            st.collapsed = !st.expanded;
        }
        // The rectangles are compared only when all parents are expanded, so an item is reported
        // invisible or offscreen, not both. An empty rectangle intersects nothing and counts as
        // offscreen.
        if (!shown())
            st.invisible = true;
        else if (!view_->viewport()->rect().intersects(view_->visualRect(index_)))
            st.offscreen = true;
        return st;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The base subobjects of this class lie at different addresses, so each cast must name the
        // base that the caller will treat the void pointer as; a plain `this` could point at the
        // wrong one.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (type == QAccessible::AttributesInterface)
            return static_cast<QAccessibleAttributesInterface*>(this);
#endif
        return nullptr;
    }

    // What an assistive tool may do with an item, as the user can: select
    // it (UI Automation's selection asks for the toggle action; a selected
    // item stays selected, as with the keyboard) and, in a tree, open or
    // close it (UI Automation's expand and collapse ask for the menu action).
    QStringList actionNames() const override {
        if (!isValid())
            return {};
        if (tree() && view_->model()->hasChildren(index_))
            return {toggleAction(), showMenuAction()};
        return {toggleAction()};
    }

    void doAction(const QString& action) override {
        if (!isValid())
            return;
        if (action == toggleAction()) {
            // A selected item is left alone, so toggling never deselects. Otherwise
            // setCurrentIndex() moves the keyboard's row along with the selection, and
            // ClearAndSelect drops what was selected before.
            if (!view_->selectionModel()->isSelected(index_))
                view_->selectionModel()->setCurrentIndex(index_, QItemSelectionModel::ClearAndSelect);
        } else if (action == showMenuAction() && tree() && view_->model()->hasChildren(index_)) {
            tree()->setExpanded(index_, !tree()->isExpanded(index_));
        }
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QList<QAccessible::Attribute> attributeKeys() const override {
        if (tree())
            return {QAccessible::Attribute::Level, QAccessible::Attribute::Custom};
        return {QAccessible::Attribute::Custom};
    }

    QVariant attributeValue(QAccessible::Attribute key) const override {
        if (!isValid())
            return {};
        switch (key) {
        case QAccessible::Attribute::Level:
            return tree() ? QVariant(level()) : QVariant();
        case QAccessible::Attribute::Custom:
            return QVariant::fromValue(QHash<QString, QString>{{QStringLiteral("posinset"), QString::number(place())},
                                                               {QStringLiteral("setsize"), QString::number(siblings())}});
        default:
            return {};
        }
    }
#endif

private:
    // Null for a list and for a destroyed view, so it also serves as the test between tree and
    // list behaviour.
    QTreeView* tree() const { return qobject_cast<QTreeView*>(view_.data()); }

    int level() const {
        int levels = 1;
        for (QModelIndex up = index_.parent(); up.isValid(); up = up.parent())
            ++levels;
        return levels;
    }
    int place() const { return index_.row() + 1; }
    int siblings() const { return view_->model()->rowCount(index_.parent()); }
    // ", развёрнут" or ", свёрнут" for a tree item with sub-items.
    QString expansion() const {
        if (!tree() || !view_->model()->hasChildren(index_))
            return {};
        return tree()->isExpanded(index_) ? QStringLiteral(", развёрнут") : QStringLiteral(", свёрнут");
    }

    // On the screen unless a parent is collapsed.
    bool shown() const {
        QTreeView* t = tree();
        // A list leaves the loop at once because `t` is null. In a tree only the ancestors are
        // asked; whether this item itself is expanded does not matter.
        for (QModelIndex up = index_.parent(); t && up.isValid(); up = up.parent())
            if (!t->isExpanded(up))
                return false;
        return true;
    }

    // Neither member can dangle: the QPointer turns null when the view is destroyed, and the
    // persistent index follows its row when rows shift and turns invalid when the row is removed.
    // isValid() rests on this.
    QPointer<QAbstractItemView> view_;
    QPersistentModelIndex index_;
};

}  // namespace

AccessibleItemView::AccessibleItemView(QAbstractItemView* view, QAccessible::Role role)
    : QAccessibleWidget(view, role) {}

AccessibleItemView::~AccessibleItemView() {
    // The items would otherwise stay registered in Qt's cache after the view's interface is gone;
    // the ids are all this class has to find them by.
    for (const QAccessible::Id id : std::as_const(items_))
        QAccessible::deleteAccessibleInterface(id);
}

AccessibleItemView* AccessibleItemView::of(QAbstractItemView* view) {
    return view ? dynamic_cast<AccessibleItemView*>(QAccessible::queryAccessibleInterface(view)) : nullptr;
}

QAbstractItemView* AccessibleItemView::itemView() const {
    return static_cast<QAbstractItemView*>(widget());
}

QAccessibleInterface* AccessibleItemView::item(const QModelIndex& index) const {
    // Internal ids mean something only within one model, so an index of another model must not
    // reach the lookup.
    if (!index.isValid() || index.model() != itemView()->model())
        return nullptr;
    const auto known = items_.constFind(index.internalId());
    if (known != items_.constEnd()) {
        auto* item = dynamic_cast<AccessibleItem*>(QAccessible::accessibleInterface(*known));
        // An id can come back for a different row once its old one is gone. The stored interface
        // is reused only if its persistent index still equals the one asked for; otherwise it is
        // unregistered and a new one takes its place under the same key.
        if (item && item->isValid() && item->index() == index)
            return item;
        QAccessible::deleteAccessibleInterface(*known);
        items_.erase(known);
    }
    auto* item = new AccessibleItem(itemView(), index);
    // Registering hands ownership to Qt, which is why deletion goes through
    // deleteAccessibleInterface() and only the id is kept.
    items_.insert(index.internalId(), QAccessible::registerAccessibleInterface(item));
    return item;
}

// Has an effect only after the rows are removed, when their persistent indexes have turned
// invalid; before that the items still count as valid and are kept.
void AccessibleItemView::forgetGoneItems() {
    for (auto it = items_.begin(); it != items_.end();) {
        QAccessibleInterface* item = QAccessible::accessibleInterface(*it);
        if (item && item->isValid()) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(*it);
        it = items_.erase(it);
    }
}

int AccessibleItemView::childCount() const {
    const QAbstractItemModel* model = itemView()->model();
    return model ? model->rowCount() : 0;
}

QAccessibleInterface* AccessibleItemView::child(int index) const {
    const QAbstractItemModel* model = itemView()->model();
    return model ? item(model->index(index, 0)) : nullptr;
}

int AccessibleItemView::indexOfChild(const QAccessibleInterface* child) const {
    const auto* item = dynamic_cast<const AccessibleItem*>(child);
    if (!item || !item->isValid() || item->index().parent().isValid() ||
        item->index().model() != itemView()->model())
        return -1;
    return item->index().row();
}

QAccessibleInterface* AccessibleItemView::focusChild() const {
    // The item's own state() decides, so the two answers about focus agree: a tree's current but
    // unselected row is not returned here.
    if (QAccessibleInterface* current = item(itemView()->currentIndex()); current && current->state().focused)
        return current;
    return QAccessibleWidget::focusChild();
}

QAccessibleInterface* AccessibleItemView::childAt(int x, int y) const {
    const QModelIndex at = itemView()->indexAt(itemView()->viewport()->mapFromGlobal(QPoint(x, y)));
    // An invalid `top` makes the climb end at the root item, the view's direct child, even when
    // the point is on a nested row.
    return item(ancestorBelow(at, QModelIndex()));
}
