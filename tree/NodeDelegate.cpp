#include "tree/NodeDelegate.h"

#include "base/Cp1251Input.h"
#include "base/ErrorHandler.h"
#include "base/SingleLineInput.h"
#include "tree/RecollectionModel.h"
#include "tree/RecollectionView.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace {

// The width of a label's text as it is drawn: one line, a TAB as narrow as
// drawing makes it (a plain advance would count it to the next tab stop, and
// the highlight would run past the text).
int labelTextWidth(const QFontMetrics& metrics, const QString& text) {
    return metrics.size(Qt::TextSingleLine, text).width();
}

}  // namespace

NodeDelegate::NodeDelegate(RecollectionView* view) : QStyledItemDelegate(view), view_(view) {}

QRect NodeDelegate::label(const QStyleOptionViewItem& option, const QString& text) {
    const int width = labelTextWidth(option.fontMetrics, text) + 2 * kLabelMargin;
    return {option.rect.left(), option.rect.top(), width, option.rect.height()};
}

QString NodeDelegate::shownText(const QModelIndex& index, int width) {
    // No character is narrower than a pixel, so a text cut after `width`
    // characters still fills the label (a line of a file may hold megabytes).
    const auto* recollection = qobject_cast<const RecollectionModel*>(index.model());
    const qsizetype chars = std::max(width, 1) + 1;
    if (recollection)
        return recollection->textStart(index, chars);
    return index.data(Qt::DisplayRole).toString().left(chars);
}

void NodeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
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

QSize NodeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QString text = shownText(index, view_->viewport()->width());
    return {labelTextWidth(option.fontMetrics, text) + 2 * kLabelMargin, option.fontMetrics.height() + 4};
}

QWidget* NodeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* editor = new QLineEdit(parent);
    // What a screen reader says as the editor gets the keyboard.
    editor->setAccessibleName(QStringLiteral("Текст пункта"));
    keepSingleLineCp1251(editor);
    return editor;
}

void NodeDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    // From the label's left edge to the right edge of the view.
    QRect r = option.rect;
    r.setRight(std::max(r.right(), view_->viewport()->width() - 1));
    editor->setGeometry(r);
}

bool NodeDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
               const QModelIndex& index) {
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

void GuardedNodeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    try {
        NodeDelegate::paint(painter, option, index);
    } catch (...) {
        reportAfterwards(std::current_exception());
    }
}

QSize GuardedNodeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    try {
        return NodeDelegate::sizeHint(option, index);
    } catch (...) {
        reportAfterwards(std::current_exception());
        return {0, option.fontMetrics.height()};
    }
}

bool GuardedNodeDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
               const QModelIndex& index) {
    try {
        return NodeDelegate::helpEvent(event, view, option, index);
    } catch (...) {
        reportAfterwards(std::current_exception());
        return false;
    }
}

QWidget* GuardedNodeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                      const QModelIndex& index) const {
    try {
        return NodeDelegate::createEditor(parent, option, index);
    } catch (...) {
        reportAfterwards(std::current_exception());
        return nullptr;
    }
}

void GuardedNodeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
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

void GuardedNodeDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (editor->property(kAbandoned).toBool())
        return;
    try {
        NodeDelegate::setModelData(editor, model, index);
    } catch (...) {
        reportAfterwards(std::current_exception());
    }
}

void GuardedNodeDelegate::abandon(QWidget* editor) const {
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
