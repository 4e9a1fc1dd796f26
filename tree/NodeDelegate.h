#pragma once
// How the tree view draws and edits a node: its label only (the text with a
// margin, highlighted while selected and the view has the focus), edited in
// a field that keeps one line of Windows-1251 characters of any length.

#include <QStyledItemDelegate>

class RecollectionView;

class NodeDelegate : public QStyledItemDelegate {
public:
    explicit NodeDelegate(RecollectionView* view);

    /// Space between a label's edge and its text.
    static constexpr int kLabelMargin = 2;
    /// The label of a node showing `text`: the text with a margin, from the
    /// left edge of the item's rectangle.
    static QRect label(const QStyleOptionViewItem& option, const QString& text);

    /// The part of a node's text that a label `width` pixels wide can show:
    /// drawing and measuring cost the label's width, not the text's length.
    static QString shownText(const QModelIndex& index, int width);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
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

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    static constexpr const char* kAbandoned = "abandoned";

    // Closes the editor once the view has finished opening it.
    void abandon(QWidget* editor) const;
};
