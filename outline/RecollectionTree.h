#pragma once
// The recollection tree: the one store of the user's tree. Nodes carry a
// Windows-1251 text and ordered children; the roots are ordered too.
// Nothing here recurses over depth, so any depth is safe.

#include "outline/LargeBlocks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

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
    /// At most this many bytes of text in all nodes together; a text that
    /// would pass it raises EOutOfResources and changes nothing. Unlimited
    /// by default; tests set it small to stand for memory running out.
    void setTextCapacity(std::size_t maxBytes);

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
    // The reader knows roughly how big the tree will be and sizes the
    // storage once, in large blocks, instead of growing it step by step.
    friend void ReadOutline(RecollectionTree& tree, std::string_view bytes);
    void reserve(std::size_t nodes, std::size_t roots, std::size_t textBytes) noexcept;

    // A node's children (or the roots): a block of `capacity` ids in
    // childPool_, the first `count` of them in use. Capacities are powers of
    // two so freed blocks can be reused by size class.
    struct ChildList {
        std::uint32_t start;
        std::uint32_t count;
        std::uint32_t capacity;
    };
    struct Node {
        char* text;  // textLength bytes in one of textChunks_
        std::uint32_t textLength;
        NodeId parent;
        std::uint32_t row;  // position in the parent's list; next free slot when free
        ChildList children;
    };
    static constexpr unsigned kNodeChunkBits = 10;
    static constexpr std::size_t kNodeChunkSize = std::size_t{1} << kNodeChunkBits;
    static constexpr std::size_t kNodeChunkBytes = kNodeChunkSize * sizeof(Node);
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    Node& node(NodeId id) { return nodeChunks_[id >> kNodeChunkBits][id & (kNodeChunkSize - 1)]; }
    const Node& node(NodeId id) const { return nodeChunks_[id >> kNodeChunkBits][id & (kNodeChunkSize - 1)]; }
    ChildList& listOf(NodeId parent) { return parent == NoNode ? roots_ : node(parent).children; }
    const ChildList& listOf(NodeId parent) const { return parent == NoNode ? roots_ : node(parent).children; }

    void ensureFreeSlot();
    void addNodeChunks(std::size_t chunks);
    void ensureRoomForChild(ChildList& list);
    void moveToBlock(ChildList& list, std::uint32_t capacity);
    std::uint32_t allocateBlock(std::uint32_t capacity);
    void growChildPool(std::size_t atLeast);
    void releaseBlock(ChildList& list);
    char* storeText(std::string_view text);
    void releaseSubtree(NodeId top);
    void openTextChunk(std::size_t atLeast);
    void addTextChunk(std::size_t size);
    void empty(bool keepStorage) noexcept;
    void compactIfWasteful() noexcept;
    void compactChildPool();
    void compactText();
    template <class Visit> void forEachNode(Visit visit);
    std::size_t renumberUpTo(NodeId id) const;
    void renumberAll() const;
    bool notifying() const { return observer_ != nullptr && batchDepth_ == 0; }

    // Chunks of kNodeChunkSize slots each, cut from the slabs.
    std::vector<Node*> nodeChunks_;
    std::vector<LargeBlock> nodeSlabs_;
    std::size_t slotsUsed_ = 0;  // slots handed out so far, live or free
    NodeId freeSlot_ = kNone;  // chained through Node::row
    std::size_t count_ = 0;
    std::size_t capacity_ = std::numeric_limits<std::size_t>::max();
    std::size_t textCapacity_ = std::numeric_limits<std::size_t>::max();

    ChildList roots_{};
    LargeBlock childPoolBlock_;
    NodeId* childPool_ = nullptr;  // the ids in childPoolBlock_
    std::size_t childPoolSize_ = 0;  // entries handed out to blocks, live or free
    std::array<std::uint32_t, 33> freeBlocks_;  // per log2(capacity), chained through the block's first entry
    std::size_t freePoolEntries_ = 0;

    // Chunks before textChunksInUse_ hold texts; the rest are kept from
    // before a clear() or made ready by reserve(), for the next texts.
    std::vector<LargeBlock> textChunks_;
    std::size_t textChunksInUse_ = 0;
    char* textCursor_ = nullptr;
    std::size_t textRoom_ = 0;
    std::size_t textAllocated_ = 0;  // size of the chunks in use
    std::size_t liveTextBytes_ = 0;

    TreeObserver* observer_ = nullptr;
    int batchDepth_ = 0;

    // A removal moves the later siblings up without renumbering them (a
    // list may hold a million nodes): in the list of staleParent_'s
    // children, rows from position staleFrom_ on may be too high, and are
    // put right when first asked for. kNone: every row is right. Only one
    // list is left so at a time.
    mutable NodeId staleParent_ = NoNode;
    mutable std::uint32_t staleFrom_ = kNone;
};

inline std::size_t RecollectionTree::count() const { return count_; }

inline NodeId RecollectionTree::firstRoot() const
{
    return roots_.count ? childPool_[roots_.start] : NoNode;
}

inline NodeId RecollectionTree::parent(NodeId node) const { return this->node(node).parent; }

inline std::string_view RecollectionTree::text(NodeId node) const
{
    const Node& n = this->node(node);
    return {n.text, n.textLength};
}

inline std::size_t RecollectionTree::childCount(NodeId parent) const { return listOf(parent).count; }

inline NodeId RecollectionTree::child(NodeId parent, std::size_t row) const
{
    return childPool_[listOf(parent).start + row];
}

inline std::size_t RecollectionTree::row(NodeId node) const
{
    // A row below staleFrom_ is right, and so is every row outside the one
    // list a removal left unnumbered.
    const Node& n = this->node(node);
    if (n.row < staleFrom_ || n.parent != staleParent_)
        return n.row;
    return renumberUpTo(node);
}

/// Holds a batch open for a scope; the batch ends also when the scope is
/// left by an exception.
class TreeBatch {
public:
    explicit TreeBatch(RecollectionTree& tree) : tree_(tree) { tree_.beginBatch(); }
    ~TreeBatch() { tree_.endBatch(); }
    TreeBatch(const TreeBatch&) = delete;
    TreeBatch& operator=(const TreeBatch&) = delete;

private:
    RecollectionTree& tree_;
};
