#include "tree/RecollectionView.h"

#include "base/AccessibleItemView.h"
#include "base/ErrorHandler.h"
#include "outline/Errors.h"
#include "tree/BranchStyle.h"
#include "tree/NodeDelegate.h"
#include "tree/RecollectionModel.h"
#include "tree/TreeAnnouncer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyleFactory>

#include <algorithm>
#include <bit>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr int kIndentation = 19;
// Room kept right of the deepest expanded level for its labels.
constexpr int kLabelRoom = 8 * kIndentation;
// A level of Qt's layout takes a few hundred bytes of stack; the view's own
// stack allows twice that, for this many levels beyond the deepest expanded.
constexpr std::size_t kStackBytesPerLevel = 1024;
constexpr std::size_t kStackLevelsAhead = 4 * RecollectionView::kLevelsOnThreadStack;

// What Qt keeps per shown row, with room to spare.
constexpr std::size_t kBytesPerShownRow = 64;

QAccessibleInterface* readAsTree(const QString&, QObject* object) {
    if (auto* view = dynamic_cast<RecollectionView*>(object))
        return new AccessibleItemView(view, QAccessible::Tree);
    return nullptr;
}

bool isArrow(int key) {
    return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
}

}  // namespace

RecollectionView::RecollectionView(QWidget* parent) : QTreeView(parent) {
    static const bool readable = (QAccessible::installFactory(readAsTree), true);
    (void)readable;
    announcer_ = new TreeAnnouncer(this);
    auto* style = new BranchStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(this);
    setStyle(style);
    setItemDelegate(new GuardedNodeDelegate(this));

    setHeaderHidden(true);
    header()->setStretchLastSection(false);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setIndentation(kIndentation);
    setUniformRowHeights(true);
    setAnimated(false);
    setSortingEnabled(false);
    setAllColumnsShowFocus(false);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setTextElideMode(Qt::ElideNone);
    setEditTriggers(SelectedClicked);
    setDragEnabled(false);
    setAcceptDrops(false);
    setDragDropMode(NoDragDrop);
    setAutoExpandDelay(-1);
    setMouseTracking(false);
    viewport()->setAttribute(Qt::WA_Hover, false);
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::DefaultContextMenu);

    connect(this, &QTreeView::collapsed, this, &RecollectionView::selectIfHiddenBelow);
    connect(this, &QTreeView::expanded, this, &RecollectionView::noteExpanded);
}

void RecollectionView::selectIfHiddenBelow(const QModelIndex& collapsed) {
    // No command may act on a node the user cannot see.
    auto* recollection = qobject_cast<RecollectionModel*>(model());
    const NodeId ancestor = RecollectionModel::nodeOf(collapsed);
    if (!recollection || ancestor == NoNode)
        return;
    const RecollectionTree& tree = recollection->tree();
    const auto hiddenBelow = [&](NodeId n) {
        if (n == NoNode || n == ancestor)
            return false;
        NodeId up = tree.parent(n);
        while (up != NoNode && up != ancestor)
            up = tree.parent(up);
        return up == ancestor;
    };
    if (hiddenBelow(selectedNode()))
        selectNode(ancestor);
    else if (hiddenBelow(RecollectionModel::nodeOf(currentIndex())))
        selectionModel()->setCurrentIndex(collapsed, QItemSelectionModel::NoUpdate);
}

void RecollectionView::setContextMenu(QMenu* menu) {
    menu_ = menu;
}

NodeId RecollectionView::selectedNode() const {
    if (!selectionModel())
        return NoNode;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? NoNode : RecollectionModel::nodeOf(selected.first());
}

void RecollectionView::selectNode(NodeId node) {
    auto* recollection = qobject_cast<RecollectionModel*>(model());
    if (!recollection || !selectionModel())
        return;
    if (node == NoNode) {
        selectionModel()->clear();
        return;
    }
    selectionModel()->setCurrentIndex(recollection->indexOf(node), QItemSelectionModel::ClearAndSelect);
}

bool RecollectionView::editNode(NodeId node) {
    auto* recollection = qobject_cast<RecollectionModel*>(model());
    if (!recollection || node == NoNode)
        return false;
    const QModelIndex index = recollection->indexOf(node);
    scrollTo(index);
    return QTreeView::edit(index, AllEditTriggers, nullptr);
}

QRect RecollectionView::labelRect(const QModelIndex& index) const {
    const QRect item = visualRect(index);
    if (item.isEmpty())
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = item;
    return NodeDelegate::label(option, NodeDelegate::shownText(index, item.width()));
}

QPoint RecollectionView::keyboardMenuPosition() const {
    const auto* recollection = qobject_cast<const RecollectionModel*>(model());
    const NodeId node = selectedNode();
    if (recollection && node != NoNode) {
        const QRect label = labelRect(recollection->indexOf(node));
        if (!label.isEmpty() && viewport()->rect().intersects(label))
            return viewport()->mapToGlobal(label.bottomLeft());
    }
    return mapToGlobal(QPoint(0, 0));
}

void RecollectionView::openMenuAt(const QPoint& globalPos) {
    if (menu_)
        menu_->popup(globalPos);
}

void RecollectionView::contextMenuEvent(QContextMenuEvent* event) {
    openMenuAt(event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : keyboardMenuPosition());
    event->accept();
}

void RecollectionView::keyPressEvent(QKeyEvent* event) {
    // The menu key reaches a widget as a key press on some platforms and as
    // a keyboard context-menu event on others; either opens the menu once.
    // Shift+F10 does the same, for keyboards without a menu key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
        (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), keyboardMenuPosition());
        contextMenuEvent(&menu);
        event->accept();
        return;
    }
    // As in a native tree, the first arrow key with nothing selected
    // selects the first node (Qt would only move an unseen current node).
    if (isArrow(event->key()) && modifiers == Qt::NoModifier && selectedNode() == NoNode && model()) {
        const QModelIndex first = model()->index(0, 0);
        if (first.isValid()) {
            selectNode(RecollectionModel::nodeOf(first));
            scrollTo(first);
            event->accept();
            return;
        }
    }
    if (event->key() == Qt::Key_Asterisk && state() != EditingState) {
        expandBelow(currentIndex());
        event->accept();
        return;
    }
    // Right and "+" expand, and an expanded node may hold expanded levels.
    deep([this, event] { QTreeView::keyPressEvent(event); });
}

bool RecollectionView::onNothing(const QMouseEvent* event) const {
    return !indexAt(event->position().toPoint()).isValid();
}

void RecollectionView::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects, expands or starts editing; a right
    // click leaves the selection as it was and just opens the menu.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // A press on empty space keeps the selection (Qt would clear it on the
    // release), so the commands still act on the node the user chose.
    pressedOnNothing_ = onNothing(event);
    if (pressedOnNothing_) {
        event->accept();
        return;
    }
    deep([this, event] { QTreeView::mousePressEvent(event); });
}

void RecollectionView::mouseMoveEvent(QMouseEvent* event) {
    // Nodes cannot be dragged, and moving with the button held never
    // selects: the node under the release is not the one the user chose.
    event->accept();
}

void RecollectionView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (std::exchange(pressedOnNothing_, false)) {
        event->accept();
        return;
    }
    deep([this, event] { QTreeView::mouseReleaseEvent(event); });
}

void RecollectionView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || onNothing(event)) {
        event->accept();
        return;
    }
    deep([this, event] { QTreeView::mouseDoubleClickEvent(event); });
}

void RecollectionView::deep(const std::function<void()>& work) {
    try {
        if (deepestRowLevel_ > kLevelsOnThreadStack)
            deepStack_.run(work);
        else
            work();
    } catch (const std::bad_alloc&) {
        recoverFromFailedLayout();
    }
}

void RecollectionView::expandBelow(const QModelIndex& index) {
    const auto* recollection = qobject_cast<const RecollectionModel*>(model());
    const NodeId top = RecollectionModel::nodeOf(index);
    if (!recollection || top == NoNode)
        return;
    const RecollectionTree& tree = recollection->tree();
    // While a layout is pending, expanding only notes the node; the one
    // layout below then builds every level at once. A screen reader hears
    // of the node the user expanded, not of every node below it.
    scheduleDelayedItemsLayout();
    const TreeAnnouncer::Quiet quiet(*announcer_);
    struct Step {
        NodeId node;
        std::size_t depth;
    };
    std::vector<Step> pending{{top, 0}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        const std::size_t children = tree.childCount(step.node);
        if (children == 0 || step.depth >= kExpandAllLevels)
            continue;
        expand(recollection->indexOf(step.node));
        for (std::size_t row = children; row-- > 0;)
            pending.push_back({tree.child(step.node, row), step.depth + 1});
    }
    executeDelayedItemsLayout();
    announcer_->expandedOrCollapsed(index);
}

void RecollectionView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    announcer_->follow(model);
}

void RecollectionView::reset() {
    QTreeView::reset();
    // Nothing is expanded after a reset.
    deepestRowLevel_ = 0;
    fitColumnToDepth();
}

void RecollectionView::doItemsLayout() {
    // Qt's layout does not survive running out of memory (it is built
    // without exceptions): the memory for its record of the shown rows is
    // made sure of first, once per quarter more nodes than laid out before.
    const auto* recollection = qobject_cast<const RecollectionModel*>(model());
    const std::size_t nodes = recollection ? recollection->tree().count() : 0;
    if (nodes > rowsRoom_) {
        const std::size_t room = nodes + nodes / 4;
        void* probe = ::operator new(room * kBytesPerShownRow, std::nothrow);
        if (!probe) {
            recoverFromFailedLayout();
            return;
        }
        ::operator delete(probe);
        rowsRoom_ = room;
    }
    deep([this] { QTreeView::doItemsLayout(); });
}

void RecollectionView::noteExpanded(const QModelIndex& index) {
    const auto* recollection = qobject_cast<const RecollectionModel*>(model());
    const NodeId node = RecollectionModel::nodeOf(index);
    if (!recollection || node == NoNode)
        return;
    const std::size_t rowLevel = recollection->tree().level(node) + 1;
    if (rowLevel <= deepestRowLevel_)
        return;
    // The stack is made here, as the depth grows, never on a key press or
    // a click. Grown by doubling, it is made again only a few times.
    if (rowLevel > kLevelsOnThreadStack &&
        !deepStack_.reserve(std::bit_ceil((rowLevel + kStackLevelsAhead) * kStackBytesPerLevel))) {
        // Without a stack for that depth the node stays collapsed.
        collapse(index);
        reportAfterwards(std::make_exception_ptr(EOutOfResources("Out of system resources")));
        return;
    }
    deepestRowLevel_ = rowLevel;
    fitColumnToDepth();
}

void RecollectionView::fitColumnToDepth() {
    // The one column reaches past the deepest level that may be shown, so
    // a deep node's label can be scrolled to; otherwise it fills the view.
    const std::size_t levels = std::min<std::size_t>(deepestRowLevel_ + 1, (1u << 30) / kIndentation);
    const int needed = static_cast<int>(levels) * indentation() + kLabelRoom;
    const int width = std::max(viewport()->width(), needed);
    if (header()->sectionSize(0) != width)
        header()->resizeSection(0, width);
}

void RecollectionView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    fitColumnToDepth();
}

int RecollectionView::labelLeft(const QModelIndex& index) const {
    // Where the node's label starts in the column: one indentation per
    // level, and one more for the branches of the roots.
    const auto* recollection = qobject_cast<const RecollectionModel*>(model());
    const NodeId node = RecollectionModel::nodeOf(index);
    if (!recollection || node == NoNode)
        return 0;
    const std::size_t level = std::min<std::size_t>(recollection->tree().level(node), (1u << 30) / kIndentation);
    return static_cast<int>(level + (rootIsDecorated() ? 1 : 0)) * indentation();
}

void RecollectionView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    QTreeView::scrollTo(index, hint);
    if (!index.isValid() || horizontalScrollBar()->maximum() == 0)
        return;
    // Qt scrolls sideways by whole columns; a label indented past the
    // view's edge is brought in with two levels of its branches.
    const int left = labelLeft(index) - horizontalScrollBar()->value();
    if (left < 0 || left > viewport()->width() - kLabelRoom)
        horizontalScrollBar()->setValue(labelLeft(index) - 2 * indentation());
}

void RecollectionView::recoverFromFailedLayout() {
    // Qt's record of the shown rows is unusable after a failed layout: it
    // is dropped with everything expanded, and the roots are laid out
    // anew. When the roots alone did not fit, the tree goes as well.
    const bool rootsOnly = deepestRowLevel_ == 0;
    rowsRoom_ = 0;
    reset();
    if (rootsOnly) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (auto* recollection = qobject_cast<RecollectionModel*>(model()))
                    recollection->tree().clear();
            },
            Qt::QueuedConnection);
    }
    reportAfterwards(std::make_exception_ptr(EOutOfResources("Out of system resources")));
}

bool RecollectionView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::HoverLeave:
        // No hot tracking: the node under the mouse looks like any other.
        return true;
    default:
        return QTreeView::viewportEvent(event);
    }
}

void RecollectionView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    viewport()->update();
    announcer_->focusEntered();
}

void RecollectionView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
    announcer_->focusLeft();
}

void RecollectionView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // QTreeView's own adds only the announcement (and full-row repaints,
    // which this view does not show).
    QAbstractItemView::currentChanged(current, previous);
    announcer_->currentChanged();
}

void RecollectionView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    // Likewise: QTreeView's own adds only the announcement.
    QAbstractItemView::selectionChanged(selected, deselected);
    announcer_->selectionChanged(selected, deselected);
}

bool RecollectionView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // A click starts editing only on the selected node's label, not on the
    // empty part of its row.
    if (trigger == SelectedClicked && event && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!labelRect(index).contains(mouse->position().toPoint()))
            return false;
    }
    return QTreeView::edit(index, trigger, event);
}

void RecollectionView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // Tab in the editor keeps the text and moves the focus on, as from the
    // view itself, rather than opening the next node for editing.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem) {
        const bool hadFocus = editor->hasFocus();
        QTreeView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (hadFocus)
            focusNextPrevChild(hint == QAbstractItemDelegate::EditNextItem);
        return;
    }
    QTreeView::closeEditor(editor, hint);
}
