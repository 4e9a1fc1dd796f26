#pragma once
// The recollection tree: the one store of the user's tree. Nodes carry a
// Windows-1251 text and ordered children; the roots are ordered too.
// Nothing here recurses over depth, so any depth is safe.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

using NodeId = std::uint32_t;
inline constexpr NodeId NoNode = std::numeric_limits<NodeId>::max();

/// Lets a view follow the tree without keeping a copy of it. Per-node calls
/// come only outside a batch; a batch (a load, a clear) ends with endBatch,
/// after which the view should re-read everything.
class TreeObserver {
public:
    virtual ~TreeObserver() = default;
    virtual void beginBatch() {}
    virtual void endBatch() {}
    /// `parent` is NoNode for the root list.
    virtual void beginInsert(NodeId parent, std::size_t row) { (void)parent; (void)row; }
    virtual void endInsert() {}
    virtual void beginRemove(NodeId parent, std::size_t row) { (void)parent; (void)row; }
    virtual void endRemove() {}
    virtual void textChanged(NodeId node) { (void)node; }
};

class RecollectionTree {
public:
    RecollectionTree();
    ~RecollectionTree();
    RecollectionTree(const RecollectionTree&) = delete;
    RecollectionTree& operator=(const RecollectionTree&) = delete;

    /// At most this many nodes; one more raises EOutOfResources. Unlimited
    /// by default (memory is the limit); tests set it small.
    void setCapacity(std::size_t maxNodes);

    void setObserver(TreeObserver* observer);

    std::size_t count() const;
    NodeId firstRoot() const;
    /// Pre-order successor, NoNode after the last node.
    NodeId next(NodeId node) const;
    NodeId parent(NodeId node) const;   ///< NoNode for a root
    std::size_t level(NodeId node) const;  ///< number of ancestors

    std::string_view text(NodeId node) const;  ///< valid until the next change
    void setText(NodeId node, std::string_view text);

    /// Children of `parent`, or the roots when `parent` is NoNode.
    std::size_t childCount(NodeId parent) const;
    NodeId child(NodeId parent, std::size_t row) const;
    /// Position of a node among its parent's children (or among the roots).
    std::size_t row(NodeId node) const;

    NodeId appendRoot(std::string_view text);
    /// Appends at the end of `parent`'s children; NoNode appends a root.
    NodeId appendChild(NodeId parent, std::string_view text);
    /// Removes the node with its whole subtree.
    void remove(NodeId node);
    void clear();

    /// Batches nest; observers hear only the outermost begin and end.
    void beginBatch();
    void endBatch();

private:
    struct Impl;
    Impl* d;
};
