/*
 * Presents the tree to Qt's views as a one-column item model that keeps no copy of the nodes: an
 * index carries the node's id, and rows, parents and texts are read from the tree on request. An
 * edit goes through setData() into the tree, which calls back through the observer methods at the
 * end, and these raise Qt's signals. The begin and end callbacks must come in pairs around the
 * change they announce.
 */
#include "tree/RecollectionModel.h"

#include "base/ErrorHandler.h"
#include "base/SingleLineInput.h"
#include "outline/Cp1251.h"

namespace {

// One byte becomes one QChar, so the text is allocated at its final length and the loop fills all
// of it. The cast to unsigned char keeps bytes from 0x80 up from turning negative where char is
// signed.
QString decodeText(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes)
        *out++ = QChar(cp1251::toUnicode(static_cast<unsigned char>(b)));
    return text;
}

}  // namespace

RecollectionModel::RecollectionModel(RecollectionTree& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree) {
    // The tree points to this model until the destructor clears the observer, so the tree must
    // outlive the model.
    tree_.setObserver(this);
}

RecollectionModel::~RecollectionModel() {
    tree_.setObserver(nullptr);
}

// NoNode becomes the invalid index, Qt's sign for the level above the roots. The row is asked of
// the tree anew, as it shifts when earlier siblings come or go.
QModelIndex RecollectionModel::indexOf(NodeId node) const {
    if (node == NoNode)
        return {};
    return createIndex(static_cast<int>(tree_.row(node)), 0, static_cast<quintptr>(node));
}

QString RecollectionModel::textStart(const QModelIndex& index, qsizetype maxChars) const {
    if (!index.isValid() || maxChars <= 0)
        return {};
    // Cut before decoding, so a huge line costs only maxChars; one byte is one character, so the
    // count fits both. A shorter text comes back whole.
    const std::string_view text = tree_.text(nodeOf(index));
    return decodeText(text.substr(0, static_cast<std::size_t>(maxChars)));
}

QModelIndex RecollectionModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const NodeId p = nodeOf(parent);
    if (static_cast<std::size_t>(row) >= tree_.childCount(p))
        return {};
    return createIndex(row, 0, static_cast<quintptr>(tree_.child(p, static_cast<std::size_t>(row))));
}

QModelIndex RecollectionModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexOf(tree_.parent(nodeOf(child)));
}

QModelIndex RecollectionModel::sibling(int row, int column, const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    // The parameter hides the method index(), hence this->.
    return this->index(row, column, indexOf(tree_.parent(nodeOf(index))));
}

int RecollectionModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(tree_.childCount(nodeOf(parent)));
}

int RecollectionModel::columnCount(const QModelIndex& parent) const {
    (void)parent;
    return 1;
}

bool RecollectionModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant RecollectionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        // Qt asks in the middle of painting or opening an editor: a failure
        // must not pass through it. No text (an invalid value) stands for it.
        try {
            return decodeText(tree_.text(nodeOf(index)));
        } catch (...) {
            reportAfterwards(std::current_exception());
            return {};
        }
    default:
        return {};
    }
}

bool RecollectionModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Called from the view's commit of an editor: a failure is shown once
    // the view has closed the editor, and the node keeps its text.
    try {
        const NodeId node = nodeOf(index);
        const std::string text = committedLine(value.toString());
        // Compares the text as it would be stored, not as typed. An unchanged text counts as
        // success but leaves the tree alone, so no change is reported.
        if (text == tree_.text(node))
            return true;
        // The tree reports the change back through textChanged().
        tree_.setText(node, text);
        return true;
    } catch (...) {
        reportAfterwards(std::current_exception());
        return false;
    }
}

Qt::ItemFlags RecollectionModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

Qt::DropActions RecollectionModel::supportedDragActions() const {
    return Qt::IgnoreAction;
}

Qt::DropActions RecollectionModel::supportedDropActions() const {
    return Qt::IgnoreAction;
}

// A whole batch is announced as a model reset, after which views must fetch everything again and
// indexes held from before are invalid.
void RecollectionModel::beginBatch() {
    beginResetModel();
}

void RecollectionModel::endBatch() {
    endResetModel();
}

void RecollectionModel::beginInsert(NodeId parent, std::size_t row) {
    const int r = static_cast<int>(row);
    // First and last row are equal because one node is announced at a time: row 2 gives the range
    // 2 to 2. Qt needs this before the rows change.
    beginInsertRows(indexOf(parent), r, r);
}

void RecollectionModel::endInsert() {
    endInsertRows();
}

void RecollectionModel::beginRemove(NodeId parent, std::size_t row) {
    const int r = static_cast<int>(row);
    // Qt must hear of the removal while the row still exists, so that views can let go of its
    // indexes.
    beginRemoveRows(indexOf(parent), r, r);
}

void RecollectionModel::endRemove() {
    endRemoveRows();
}

void RecollectionModel::textChanged(NodeId node) {
    const QModelIndex i = indexOf(node);
    // The roles listed are the ones data() answers, all from the same text.
    emit dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
}
