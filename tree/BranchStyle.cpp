/*
 * Paints the branch cells of a tree view and overrides a few of the base style's answers.
 * drawPrimitive() sends branch cells to drawBranch(), which reads the state flags to choose the
 * line pieces and the box, and passes other elements on to the base style, except the row panel,
 * which is left unpainted.
 */
#include "tree/BranchStyle.h"

#include <QPainter>
#include <QStyleOption>
#include <QTreeView>

namespace {

// The line of the root level begins at the first root, not at the
// view's top edge.
bool startsTheRootLine(const QStyleOption* option, const QWidget* widget) {
    const auto* view = qobject_cast<const QTreeView*>(widget);
    if (!view || !(option->state & QStyle::State_Item))
        return false;
    // A plain style option carries no model index, so the row is found from the cell's centre.
    const QModelIndex index = view->indexAt(option->rect.center());
    return index.isValid() && !index.parent().isValid() && index.row() == 0;
}

void drawBranch(const QStyleOption* option, QPainter* painter, bool firstRoot) {
    constexpr int box = 9;
    const QRect& r = option->rect;
    const int midX = r.x() + r.width() / 2;
    const int midY = r.y() + r.height() / 2;
    const bool children = option->state & QStyle::State_Children;
    // With a box of 9, half is 4, and the lines stop at the box instead of the centre.
    const int half = children ? box / 2 : 0;
    const QBrush dots(option->palette.color(QPalette::Dark), Qt::Dense4Pattern);

    if (option->state & QStyle::State_Item)
        painter->fillRect(midX + half, midY, r.right() - (midX + half) + 1, 1, dots);
    if (option->state & QStyle::State_Sibling)
        painter->fillRect(midX, midY + half, 1, r.bottom() - (midY + half) + 1, dots);
    // A cell with only State_Sibling gets both vertical pieces, a line running through to a later
    // sibling. A last child has no lower piece and forms a corner.
    if (!firstRoot && (option->state & (QStyle::State_Open | QStyle::State_Children | QStyle::State_Item | QStyle::State_Sibling)))
        painter->fillRect(midX, r.y(), 1, midY - half - r.y(), dots);

    if (children) {
        const int left = midX - half;
        const int top = midY - half;
        painter->save();
        // Filled after the dots, so the box covers the line ends that touch it.
        painter->fillRect(left, top, box, box, option->palette.color(QPalette::Base));
        painter->setPen(option->palette.color(QPalette::Dark));
        // The outline of drawRect() is one pixel larger than the given size, hence box - 1. For
        // midX 10 the box spans 6 to 14 and the minus 8 to 12.
        painter->drawRect(left, top, box - 1, box - 1);
        painter->setPen(option->palette.color(QPalette::Text));
        painter->drawLine(left + 2, midY, left + box - 3, midY);
        if (!(option->state & QStyle::State_Open))
            painter->drawLine(midX, top + 2, midX, top + box - 3);
        painter->restore();
    }
}

}  // namespace

void BranchStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const {
    if (element == PE_IndicatorBranch) {
        drawBranch(option, painter, startsTheRootLine(option, widget));
        return;
    }
    // The row behind a node stays plain: only the label is highlighted.
    if (element == PE_PanelItemViewRow)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

int BranchStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
              QStyleHintReturn* returnData) const {
    switch (hint) {
    case SH_ItemView_ShowDecorationSelected:
    case SH_ItemView_ActivateItemOnSingleClick:
    case SH_ItemView_ChangeHighlightOnFocus:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}
