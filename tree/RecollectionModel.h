#pragma once
// The item model of the tree view: a thin adapter over RecollectionTree.
// An index's internal id is the NodeId; nothing of the tree is copied. It
// follows the tree as its observer, so a change made to the tree directly
// (a command, a file load) reaches the view as exactly the rows it touched,
// and a batch (a load, a clear) as one reset.

#include "outline/RecollectionTree.h"

#include <QAbstractItemModel>

class RecollectionModel : public QAbstractItemModel, private TreeObserver {
    Q_OBJECT
public:
    explicit RecollectionModel(RecollectionTree& tree, QObject* parent = nullptr);
    ~RecollectionModel() override;

    RecollectionTree& tree() { return tree_; }
    const RecollectionTree& tree() const { return tree_; }

    /// The node of an index; NoNode for the invisible root.
    static NodeId nodeOf(const QModelIndex& index) {
        return index.isValid() ? static_cast<NodeId>(index.internalId()) : NoNode;
    }
    QModelIndex indexOf(NodeId node) const;
    /// The index of `node` standing at `row` among its siblings, made
    /// without asking the tree (the caller knows the row).
    QModelIndex indexAt(int row, NodeId node) const { return createIndex(row, 0, static_cast<quintptr>(node)); }
    /// The first `maxChars` characters of the index's text: what a label of
    /// limited width can show, decoded without touching the rest.
    QString textStart(const QModelIndex& index, qsizetype maxChars) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    /// Display, edit and tooltip roles give the node's text; an invalid
    /// value when it cannot be had (the failure is shown afterwards).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    /// EditRole stores a committed text (base/SingleLineInput.h: one line,
    /// "?" for what Windows-1251 cannot hold, no leading TABs or SPACEs).
    /// A text equal to the node's stores nothing. A failure to store leaves
    /// the node as it was, returns false and is shown afterwards.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    void beginBatch() override;
    void endBatch() override;
    void beginInsert(NodeId parent, std::size_t row) override;
    void endInsert() override;
    void beginRemove(NodeId parent, std::size_t row) override;
    void endRemove() override;
    void textChanged(NodeId node) override;

    RecollectionTree& tree_;
};
