#include "tree/RecollectionView.h"

#include "base/Cp1251Input.h"
#include "base/ErrorHandler.h"
#include "base/SingleLineInput.h"
#include "tree/DeepStack.h"
#include "tree/RecollectionModel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyleFactory>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <utility>
#include <vector>

namespace {

constexpr int kIndentation = 19;
// Space between a label's edge and its text.
constexpr int kLabelMargin = 2;

// The look of the branches: dotted lines joining the nodes and a boxed
// plus or minus on nodes with children, whatever the application style.
class BranchStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorBranch) {
            drawBranch(option, painter, startsTheRootLine(option, widget));
            return;
        }
        // The row behind a node stays plain: only the label is highlighted.
        if (element == PE_PanelItemViewRow)
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        switch (hint) {
        case SH_ItemView_ShowDecorationSelected:
        case SH_ItemView_ActivateItemOnSingleClick:
        case SH_ItemView_ChangeHighlightOnFocus:
            return 0;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
        }
    }

private:
    // The line of the root level begins at the first root, not at the
    // view's top edge.
    static bool startsTheRootLine(const QStyleOption* option, const QWidget* widget) {
        const auto* view = qobject_cast<const QTreeView*>(widget);
        if (!view || !(option->state & State_Item))
            return false;
        const QModelIndex index = view->indexAt(option->rect.center());
        return index.isValid() && !index.parent().isValid() && index.row() == 0;
    }

    static void drawBranch(const QStyleOption* option, QPainter* painter, bool firstRoot) {
        constexpr int box = 9;
        const QRect& r = option->rect;
        const int midX = r.x() + r.width() / 2;
        const int midY = r.y() + r.height() / 2;
        const bool children = option->state & State_Children;
        const int half = children ? box / 2 : 0;
        const QBrush dots(option->palette.color(QPalette::Dark), Qt::Dense4Pattern);

        if (option->state & State_Item)
            painter->fillRect(midX + half, midY, r.right() - (midX + half) + 1, 1, dots);
        if (option->state & State_Sibling)
            painter->fillRect(midX, midY + half, 1, r.bottom() - (midY + half) + 1, dots);
        if (!firstRoot && (option->state & (State_Open | State_Children | State_Item | State_Sibling)))
            painter->fillRect(midX, r.y(), 1, midY - half - r.y(), dots);

        if (children) {
            const int left = midX - half;
            const int top = midY - half;
            painter->save();
            painter->fillRect(left, top, box, box, option->palette.color(QPalette::Base));
            painter->setPen(option->palette.color(QPalette::Dark));
            painter->drawRect(left, top, box - 1, box - 1);
            painter->setPen(option->palette.color(QPalette::Text));
            painter->drawLine(left + 2, midY, left + box - 3, midY);
            if (!(option->state & State_Open))
                painter->drawLine(midX, top + 2, midX, top + box - 3);
            painter->restore();
        }
    }
};

// The width of a label's text as it is drawn: one line, a TAB as narrow as
// drawing makes it (a plain advance would count it to the next tab stop, and
// the highlight would run past the text).
int labelTextWidth(const QFontMetrics& metrics, const QString& text) {
    return metrics.size(Qt::TextSingleLine, text).width();
}

// Draws a node as its label and edits it in a field that keeps one line of
// Windows-1251 characters, of any length.
class NodeDelegate : public QStyledItemDelegate {
public:
    explicit NodeDelegate(RecollectionView* view) : QStyledItemDelegate(view), view_(view) {}

    static QRect label(const QStyleOptionViewItem& option, const QString& text) {
        const int width = labelTextWidth(option.fontMetrics, text) + 2 * kLabelMargin;
        return {option.rect.left(), option.rect.top(), width, option.rect.height()};
    }

    // The part of a node's text that a label `width` pixels wide can show.
    // No character is narrower than a pixel, so a text cut after `width`
    // characters still fills the label; measuring and drawing then cost
    // the label's width, not the text's length (a line of a file may hold
    // megabytes).
    static QString shownText(const QModelIndex& index, int width) {
        const auto* recollection = qobject_cast<const RecollectionModel*>(index.model());
        const qsizetype chars = std::max(width, 1) + 1;
        if (recollection)
            return recollection->textStart(index, chars);
        return index.data(Qt::DisplayRole).toString().left(chars);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = shownText(index, option.rect.width());
        const QRect rect = label(option, text);
        const bool focused = view_->hasFocus();
        const bool highlighted = focused && (option.state & QStyle::State_Selected);

        painter->save();
        painter->setClipRect(option.rect);
        if (highlighted)
            painter->fillRect(rect, option.palette.brush(QPalette::Active, QPalette::Highlight));
        painter->setFont(option.font);
        painter->setPen(option.palette.color(QPalette::Active,
                                             highlighted ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(rect.adjusted(kLabelMargin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          text);
        // The current node, when it is not the selected one, gets a focus frame.
        if (focused && !highlighted && (option.state & QStyle::State_HasFocus)) {
            QStyleOptionFocusRect frame;
            frame.QStyleOption::operator=(option);
            frame.rect = rect;
            frame.state |= QStyle::State_KeyboardFocusChange;
            frame.backgroundColor = option.palette.color(QPalette::Base);
            view_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, view_);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QString text = shownText(index, view_->viewport()->width());
        return {labelTextWidth(option.fontMetrics, text) + 2 * kLabelMargin, option.fontMetrics.height() + 4};
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* editor = new QLineEdit(parent);
        keepSingleLineCp1251(editor);
        return editor;
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // From the label's left edge to the right edge of the view.
        QRect r = option.rect;
        r.setRight(std::max(r.right(), view_->viewport()->width() - 1));
        editor->setGeometry(r);
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        // Only a label cut off by the view's edge gets its whole text shown.
        // The tip is one line, so it too shows no more than a screen's width.
        const QString text = shownText(index, view->screen()->geometry().width());
        const QRect whole = label(option, text);
        const QRect shown = view->viewport()->rect();
        if (!text.isEmpty() && !shown.contains(whole)) {
            QToolTip::showText(event->globalPos(), text, view->viewport(), whole);
            return true;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }

private:
    RecollectionView* view_;
};

// Keeps every failure of the delegate's work (painting, measuring, a tooltip,
// opening, loading or committing an editor) from passing through the item
// view, which does not survive one: the view goes on and the failure is
// shown afterwards. An editor whose text could not be loaded is closed
// without storing anything, so a node never takes the empty text of an
// editor in place of its own.
class GuardedNodeDelegate final : public NodeDelegate {
public:
    using NodeDelegate::NodeDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        try {
            NodeDelegate::paint(painter, option, index);
        } catch (...) {
            reportAfterwards(std::current_exception());
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        try {
            return NodeDelegate::sizeHint(option, index);
        } catch (...) {
            reportAfterwards(std::current_exception());
            return {0, option.fontMetrics.height()};
        }
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        try {
            return NodeDelegate::helpEvent(event, view, option, index);
        } catch (...) {
            reportAfterwards(std::current_exception());
            return false;
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        try {
            return NodeDelegate::createEditor(parent, option, index);
        } catch (...) {
            reportAfterwards(std::current_exception());
            return nullptr;
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        try {
            // An invalid value: the model could not give the text.
            const QVariant text = index.data(Qt::EditRole);
            if (text.isValid()) {
                static_cast<QLineEdit*>(editor)->setText(text.toString());
                return;
            }
        } catch (...) {
            reportAfterwards(std::current_exception());
        }
        abandon(editor);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (editor->property(kAbandoned).toBool())
            return;
        try {
            NodeDelegate::setModelData(editor, model, index);
        } catch (...) {
            reportAfterwards(std::current_exception());
        }
    }

private:
    static constexpr const char* kAbandoned = "abandoned";

    // Closes the editor once the view has finished opening it.
    void abandon(QWidget* editor) const {
        editor->setProperty(kAbandoned, true);
        auto* self = const_cast<GuardedNodeDelegate*>(this);
        QMetaObject::invokeMethod(
            self,
            [self, editor = QPointer<QWidget>(editor)] {
                if (editor)
                    emit self->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            },
            Qt::QueuedConnection);
    }
};

}  // namespace

RecollectionView::RecollectionView(QWidget* parent) : QTreeView(parent) {
    auto* style = new BranchStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(this);
    setStyle(style);
    setItemDelegate(new GuardedNodeDelegate(this));

    setHeaderHidden(true);
    header()->setStretchLastSection(true);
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
    if (event->key() == Qt::Key_Menu && event->modifiers() == Qt::NoModifier) {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), keyboardMenuPosition());
        contextMenuEvent(&menu);
        event->accept();
        return;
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
    // A level of Qt's layout takes a few hundred bytes of stack; a tree
    // is never deeper than it has nodes.
    constexpr std::size_t kBytesPerLevel = 512;
    constexpr std::size_t kLeast = 16u << 20;
    const auto* recollection = qobject_cast<const RecollectionModel*>(model());
    const std::size_t nodes = recollection ? recollection->tree().count() : 0;
    runOnDeepStack(std::max(kLeast, nodes * kBytesPerLevel), work);
}

void RecollectionView::expandBelow(const QModelIndex& index) {
    const auto* recollection = qobject_cast<const RecollectionModel*>(model());
    const NodeId top = RecollectionModel::nodeOf(index);
    if (!recollection || top == NoNode)
        return;
    const RecollectionTree& tree = recollection->tree();
    // While a layout is pending, expanding only notes the node; the one
    // layout below then builds every level at once.
    scheduleDelayedItemsLayout();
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
}

void RecollectionView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    // QTreeView drops all its rows on any removal and rebuilds them; the
    // removal of a recollection node is patched instead, so its signal is
    // taken over (in the place QTreeView's own handler had).
    removalsPatched_ = false;
    if (qobject_cast<RecollectionModel*>(model) &&
        disconnect(model, SIGNAL(rowsRemoved(QModelIndex, int, int)), this, SLOT(rowsRemoved(QModelIndex, int, int)))) {
        connect(model, &QAbstractItemModel::rowsRemoved, this, &RecollectionView::afterRowsRemoved);
        removalsPatched_ = true;
    }
}

void RecollectionView::rowsInserted(const QModelIndex& parent, int start, int end) {
    const shown_rows::Patch patch = qobject_cast<RecollectionModel*>(model()) && start == end
                                        ? shown_rows::rowAppended(*this, parent, start)
                                        : shown_rows::Patch{};
    if (!patch.handled) {
        QTreeView::rowsInserted(parent, start, end);
        return;
    }
    QAbstractItemView::rowsInserted(parent, start, end);
    updateGeometries();
    repaintFrom(patch.firstChanged);
}

void RecollectionView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    if (!removalsPatched_) {
        QTreeView::rowsAboutToBeRemoved(parent, start, end);
        return;
    }
    // As QTreeView does: the base view moves the current node off the row
    // first, with the rows as they still are.
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    removal_ = start == end ? shown_rows::planRemoval(*this, parent, start) : shown_rows::Removal{};
    if (!removal_.handled)
        shown_rows::forgetRows(*this);
}

void RecollectionView::afterRowsRemoved(const QModelIndex& parent, int start, int end) {
    const shown_rows::Removal removal = std::exchange(removal_, {});
    if (!removal.handled) {
        QTreeView::rowsRemoved(parent, start, end);
        return;
    }
    const shown_rows::Patch patch = shown_rows::rowRemoved(*this, removal, parent, start);
    shown_rows::finishRemoval(*this, parent, start, end);
    updateGeometries();
    repaintFrom(patch.firstChanged);
}

void RecollectionView::repaintFrom(int item) {
    if (item < 0)
        return;
    const int top = std::max(0, shown_rows::rowTop(*this, item));
    if (top < viewport()->height())
        viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
}

void RecollectionView::reset() {
    QTreeView::reset();
    justReset_ = true;
}

void RecollectionView::doItemsLayout() {
    // A file just opened holds up to a million nodes, and nothing of it is
    // expanded yet: its roots are laid out directly.
    if (std::exchange(justReset_, false) && model()) {
        const QModelIndex first = model()->index(0, 0);
        if (shown_rows::layOutRootsOnly(*this, first.isValid() ? indexRowSizeHint(first) : 0)) {
            QAbstractItemView::doItemsLayout();
            header()->doItemsLayout();
            return;
        }
    }
    deep([this] { QTreeView::doItemsLayout(); });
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
}

void RecollectionView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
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
