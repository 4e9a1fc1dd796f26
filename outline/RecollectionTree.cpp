#include "outline/RecollectionTree.h"

#include "outline/Errors.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace {

// A free node slot has this in place of its parent.
constexpr NodeId kFreedSlot = NoNode - 1;
// Ids stay below the two markers.
constexpr std::size_t kMaxSlots = kFreedSlot;

// Text chunks grow with the tree so a big tree needs few of them, but stay
// small enough that the unused tail of the last one costs little.
constexpr std::size_t kMinTextChunk = 16 * 1024;
constexpr std::size_t kMaxTextChunk = 1024 * 1024;

// Past this much storage of a kind, it grows by whole huge pages: the
// unused end of the last block is then a small part of the whole.
constexpr std::size_t kGrowByHugePagesFrom = 4 * LargeBlock::kHugePage;

// The child pool grows by half of itself, and by at least this many ids.
constexpr std::size_t kMinChildPoolGrowth = 256;

// Below these amounts of waste compaction is not worth a pass over the tree.
constexpr std::size_t kTextWasteSlack = 64 * 1024;
constexpr std::size_t kPoolWasteSlack = 16 * 1024;

}  // namespace

RecollectionTree::RecollectionTree()
{
    freeBlocks_.fill(kNone);
}

RecollectionTree::~RecollectionTree() = default;

void RecollectionTree::setCapacity(std::size_t maxNodes)
{
    capacity_ = maxNodes;
}

void RecollectionTree::setTextCapacity(std::size_t maxBytes)
{
    textCapacity_ = maxBytes;
}

void RecollectionTree::setObserver(TreeObserver* observer)
{
    observer_ = observer;
}

NodeId RecollectionTree::next(NodeId id) const
{
    const Node& n = node(id);
    if (n.children.count)
        return childPool_[n.children.start];
    for (NodeId current = id;;) {
        const Node& c = node(current);
        const ChildList& siblings = listOf(c.parent);
        const std::size_t r = row(current);
        if (r + 1 < siblings.count)
            return childPool_[siblings.start + r + 1];
        if (c.parent == NoNode)
            return NoNode;
        current = c.parent;
    }
}

std::size_t RecollectionTree::level(NodeId id) const
{
    std::size_t ancestors = 0;
    for (NodeId p = node(id).parent; p != NoNode; p = node(p).parent)
        ++ancestors;
    return ancestors;
}

void RecollectionTree::setText(NodeId id, std::string_view text)
{
    if (text.size() >= kNone)
        throw EOutOfResources();
    Node& n = node(id);
    const std::size_t textRoomLeft = textCapacity_ - std::min(textCapacity_, liveTextBytes_);
    if (text.size() > n.textLength && text.size() - n.textLength > textRoomLeft)
        throw EOutOfResources();
    if (text.size() <= n.textLength) {
        // Fits in place; memmove because `text` may be a piece of the old one.
        if (!text.empty())
            std::memmove(n.text, text.data(), text.size());
        liveTextBytes_ -= n.textLength - text.size();
    } else {
        try {
            n.text = storeText(text);
        } catch (const std::bad_alloc&) {
            throw EOutOfResources();
        }
        liveTextBytes_ += text.size() - n.textLength;
    }
    n.textLength = static_cast<std::uint32_t>(text.size());
    compactIfWasteful();
    if (notifying())
        observer_->textChanged(id);
}

NodeId RecollectionTree::appendRoot(std::string_view text)
{
    return appendChild(NoNode, text);
}

NodeId RecollectionTree::appendChild(NodeId parent, std::string_view text)
{
    if (count_ >= capacity_ || text.size() >= kNone ||
        text.size() > textCapacity_ - std::min(textCapacity_, liveTextBytes_))
        throw EOutOfResources();
    // Everything that can fail happens before the tree changes, so a refused
    // insert leaves it as it was.
    ChildList& siblings = listOf(parent);
    char* storedText = nullptr;
    try {
        ensureFreeSlot();
        ensureRoomForChild(siblings);
        storedText = storeText(text);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }

    const std::uint32_t row = siblings.count;
    const bool notify = notifying();
    if (notify)
        observer_->beginInsert(parent, row);
    NodeId id = freeSlot_;
    if (id != kNone)
        freeSlot_ = node(id).row;
    else
        id = static_cast<NodeId>(slotsUsed_++);
    node(id) = Node{storedText, static_cast<std::uint32_t>(text.size()), parent, row, {}};
    childPool_[siblings.start + row] = id;
    ++siblings.count;
    ++count_;
    liveTextBytes_ += text.size();
    if (notify)
        observer_->endInsert();
    return id;
}

void RecollectionTree::remove(NodeId id)
{
    const NodeId parent = node(id).parent;
    const auto row = static_cast<std::uint32_t>(this->row(id));
    // The list left unnumbered by an earlier removal is numbered now if this
    // removal is in another list (it may even be inside the removed subtree).
    if (staleFrom_ != kNone && staleParent_ != parent)
        renumberAll();
    const bool notify = notifying();
    if (notify)
        observer_->beginRemove(parent, row);

    ChildList& siblings = listOf(parent);
    NodeId* ids = childPool_ + siblings.start;
    std::memmove(ids + row, ids + row + 1, (siblings.count - row - 1) * sizeof(NodeId));
    --siblings.count;
    if (row < siblings.count) {
        staleParent_ = parent;
        staleFrom_ = std::min(staleFrom_, row);
    } else if (staleParent_ == parent && staleFrom_ >= siblings.count) {
        staleFrom_ = kNone;
    }
    if (siblings.count == 0)
        releaseBlock(siblings);
    releaseSubtree(id);
    if (count_ == 0)
        empty(false);
    else
        compactIfWasteful();

    if (notify)
        observer_->endRemove();
}

std::size_t RecollectionTree::renumberUpTo(NodeId id) const
{
    // The node is somewhere between staleFrom_ and its recorded row, which
    // is never lower than its true one. Nodes are reached through
    // nodeChunks_, whose slots this const function may renumber: a row is
    // a cache of the node's position, not part of the tree's value.
    const ChildList& list = listOf(staleParent_);
    const NodeId* ids = childPool_ + list.start;
    std::uint32_t position = staleFrom_;
    for (; position < list.count; ++position) {
        const NodeId at = ids[position];
        nodeChunks_[at >> kNodeChunkBits][at & (kNodeChunkSize - 1)].row = position;
        if (at == id)
            break;
    }
    staleFrom_ = position + 1 < list.count ? position + 1 : kNone;
    return position;
}

void RecollectionTree::renumberAll() const
{
    const ChildList& list = listOf(staleParent_);
    const NodeId* ids = childPool_ + list.start;
    for (std::uint32_t position = staleFrom_; position < list.count; ++position) {
        const NodeId at = ids[position];
        nodeChunks_[at >> kNodeChunkBits][at & (kNodeChunkSize - 1)].row = position;
    }
    staleFrom_ = kNone;
}

void RecollectionTree::clear()
{
    // The storage stays for the next nodes: a clear is mostly the first step
    // of a load, which would otherwise allocate it all again.
    beginBatch();
    empty(true);
    endBatch();
}

void RecollectionTree::beginBatch()
{
    if (batchDepth_++ == 0 && observer_)
        observer_->beginBatch();
}

void RecollectionTree::endBatch()
{
    if (--batchDepth_ == 0 && observer_)
        observer_->endBatch();
}

void RecollectionTree::reserve(std::size_t nodes, std::size_t roots, std::size_t textBytes) noexcept
{
    // Only a head start: whatever cannot be had now is asked for again, and
    // refused properly, when the nodes come.
    try {
        // Big storage is taken in whole huge pages: the last one is mostly
        // unused, but filling small pages costs a fault each, and those
        // cost more than everything else an open does.
        nodes = std::min({nodes, capacity_ - std::min(capacity_, count_), kMaxSlots - slotsUsed_});
        const std::size_t freeSlots = nodeChunks_.size() * kNodeChunkSize - slotsUsed_;
        if (nodes > freeSlots) {
            std::size_t chunks = (nodes - freeSlots + kNodeChunkSize - 1) / kNodeChunkSize;
            if (chunks * kNodeChunkBytes >= kGrowByHugePagesFrom)
                chunks = LargeBlock::roundUpToHugePages(chunks * kNodeChunkBytes) / kNodeChunkBytes;
            chunks = std::min(chunks, (kMaxSlots - nodeChunks_.size() * kNodeChunkSize) / kNodeChunkSize);
            addNodeChunks(chunks);
        }

        std::size_t textReady = textRoom_;
        for (std::size_t i = textChunksInUse_; i < textChunks_.size(); ++i)
            textReady += textChunks_[i].size();
        if (textBytes > textReady) {
            const std::size_t missing = textBytes - textReady;
            const std::size_t inHugePages = missing >= kGrowByHugePagesFrom ? LargeBlock::roundUpToHugePages(missing)
                                                                            : LargeBlock::hugePart(missing);
            if (inHugePages)
                addTextChunk(inHugePages);
            if (missing > inHugePages)
                addTextChunk(missing - inHugePages);
        }

        // The roots take one block; the other lists, about an id per node
        // between them, though they may need more as they grow.
        roots = std::min(roots, nodes);
        const std::size_t rootCapacity = roots > roots_.capacity ? std::bit_ceil(roots) : 0;
        const std::size_t poolEntries = rootCapacity + nodes;
        const std::size_t poolCapacity = childPoolBlock_.size() / sizeof(NodeId);
        if (poolEntries > poolCapacity - childPoolSize_ && childPoolSize_ + poolEntries < kNone)
            growChildPool(childPoolSize_ + poolEntries);
        if (rootCapacity && rootCapacity <= kNone / 2)
            moveToBlock(roots_, static_cast<std::uint32_t>(rootCapacity));
    } catch (const std::bad_alloc&) {
    } catch (const EOutOfResources&) {
    }
}

void RecollectionTree::ensureFreeSlot()
{
    if (freeSlot_ != kNone || slotsUsed_ < nodeChunks_.size() * kNodeChunkSize)
        return;
    const bool large = nodeChunks_.size() * kNodeChunkBytes >= kGrowByHugePagesFrom;
    addNodeChunks(large ? LargeBlock::kHugePage / kNodeChunkBytes : 1);
}

void RecollectionTree::addNodeChunks(std::size_t chunks)
{
    if ((nodeChunks_.size() + chunks) * kNodeChunkSize > kMaxSlots)
        throw EOutOfResources();
    // As much as makes whole huge pages in one slab, the rest in another.
    const std::size_t hugeChunks = LargeBlock::hugePart(chunks * kNodeChunkBytes) / kNodeChunkBytes;
    for (const std::size_t slabChunks : {hugeChunks, chunks - hugeChunks}) {
        if (slabChunks == 0)
            continue;
        nodeChunks_.reserve(nodeChunks_.size() + slabChunks);
        nodeSlabs_.reserve(nodeSlabs_.size() + 1);
        nodeSlabs_.emplace_back(slabChunks * kNodeChunkBytes);
        char* const slab = nodeSlabs_.back().data();
        for (std::size_t i = 0; i < slabChunks; ++i)
            nodeChunks_.push_back(reinterpret_cast<Node*>(slab + i * kNodeChunkBytes));
    }
}

void RecollectionTree::ensureRoomForChild(ChildList& list)
{
    if (list.count < list.capacity)
        return;
    if (list.capacity > kNone / 4)
        throw EOutOfResources();
    moveToBlock(list, list.capacity ? list.capacity * 2 : 1);
}

void RecollectionTree::moveToBlock(ChildList& list, std::uint32_t capacity)
{
    const std::uint32_t start = allocateBlock(capacity);
    std::copy_n(childPool_ + list.start, list.count, childPool_ + start);
    const std::uint32_t count = list.count;
    releaseBlock(list);
    list = ChildList{start, count, capacity};
}

std::uint32_t RecollectionTree::allocateBlock(std::uint32_t capacity)
{
    std::uint32_t& freeHead = freeBlocks_[std::countr_zero(capacity)];
    if (freeHead != kNone) {
        const std::uint32_t start = freeHead;
        freeHead = childPool_[start];
        freePoolEntries_ -= capacity;
        return start;
    }
    const std::size_t start = childPoolSize_;
    if (start + capacity >= kNone)
        throw EOutOfResources();
    if (start + capacity > childPoolBlock_.size() / sizeof(NodeId))
        growChildPool(start + capacity);
    childPoolSize_ = start + capacity;
    return static_cast<std::uint32_t>(start);
}

void RecollectionTree::growChildPool(std::size_t atLeast)
{
    const std::size_t capacity = childPoolBlock_.size() / sizeof(NodeId);
    std::size_t bytes = std::max(atLeast, capacity + std::max(capacity / 2, kMinChildPoolGrowth)) * sizeof(NodeId);
    if (bytes >= kGrowByHugePagesFrom)
        bytes = LargeBlock::roundUpToHugePages(bytes);
    LargeBlock grown(bytes);
    if (childPoolSize_)
        std::memcpy(grown.data(), childPool_, childPoolSize_ * sizeof(NodeId));
    childPoolBlock_ = std::move(grown);
    childPool_ = reinterpret_cast<NodeId*>(childPoolBlock_.data());
}

void RecollectionTree::releaseBlock(ChildList& list)
{
    if (list.capacity == 0)
        return;
    std::uint32_t& freeHead = freeBlocks_[std::countr_zero(list.capacity)];
    childPool_[list.start] = freeHead;
    freeHead = list.start;
    freePoolEntries_ += list.capacity;
    list = ChildList{};
}

char* RecollectionTree::storeText(std::string_view text)
{
    if (text.empty())
        return nullptr;
    if (text.size() > textRoom_)
        openTextChunk(text.size());
    char* place = textCursor_;
    std::memcpy(place, text.data(), text.size());
    textCursor_ += text.size();
    textRoom_ -= text.size();
    return place;
}

void RecollectionTree::openTextChunk(std::size_t atLeast)
{
    // The rest of the current chunk is given up; compaction gets it back if
    // that ever adds up.
    while (textChunksInUse_ < textChunks_.size()) {
        const LargeBlock& kept = textChunks_[textChunksInUse_++];
        textAllocated_ += kept.size();
        if (kept.size() >= atLeast) {
            textCursor_ = kept.data();
            textRoom_ = kept.size();
            return;
        }
    }
    const std::size_t size = textAllocated_ >= kGrowByHugePagesFrom
        ? LargeBlock::roundUpToHugePages(std::max(atLeast, textAllocated_ / 8))
        : std::max(atLeast, std::clamp(textAllocated_ / 8, kMinTextChunk, kMaxTextChunk));
    addTextChunk(size);
    ++textChunksInUse_;
    textAllocated_ += size;
    textCursor_ = textChunks_.back().data();
    textRoom_ = size;
}

void RecollectionTree::addTextChunk(std::size_t size)
{
    textChunks_.reserve(textChunks_.size() + 1);
    textChunks_.emplace_back(size);
}

void RecollectionTree::releaseSubtree(NodeId top)
{
    // Post-order without a stack: free the deepest first node, then move to
    // its next sibling's deepest first node, or up to the parent when none.
    auto firstLeafUnder = [this](NodeId id) {
        while (node(id).children.count)
            id = childPool_[node(id).children.start];
        return id;
    };
    NodeId current = firstLeafUnder(top);
    for (;;) {
        Node& n = node(current);
        const NodeId parent = n.parent;
        const std::uint32_t row = n.row;
        liveTextBytes_ -= n.textLength;
        releaseBlock(n.children);
        n.parent = kFreedSlot;
        n.row = freeSlot_;
        freeSlot_ = current;
        --count_;
        if (current == top)
            return;
        const ChildList& siblings = node(parent).children;
        current = row + 1 < siblings.count ? firstLeafUnder(childPool_[siblings.start + row + 1])
                                           : parent;
    }
}

void RecollectionTree::empty(bool keepStorage) noexcept
{
    staleFrom_ = kNone;
    slotsUsed_ = 0;
    freeSlot_ = kNone;
    count_ = 0;
    roots_ = ChildList{};
    freeBlocks_.fill(kNone);
    freePoolEntries_ = 0;
    textChunksInUse_ = 0;
    textCursor_ = nullptr;
    textRoom_ = 0;
    textAllocated_ = 0;
    liveTextBytes_ = 0;
    childPoolSize_ = 0;
    if (!keepStorage) {
        nodeChunks_.clear();
        nodeSlabs_.clear();
        childPoolBlock_ = LargeBlock();
        childPool_ = nullptr;
        textChunks_.clear();
    }
}

template <class Visit>
void RecollectionTree::forEachNode(Visit visit)
{
    for (std::size_t id = 0; id < slotsUsed_; ++id) {
        Node& n = node(static_cast<NodeId>(id));
        if (n.parent != kFreedSlot)
            visit(n);
    }
}

void RecollectionTree::compactIfWasteful() noexcept
{
    // Compaction only saves memory, so running out of memory for it is no error.
    try {
        const std::size_t textWaste = textAllocated_ - textRoom_ - liveTextBytes_;
        if (textWaste > liveTextBytes_ && textWaste > kTextWasteSlack)
            compactText();
        const std::size_t poolInUse = childPoolSize_ - freePoolEntries_;
        if (freePoolEntries_ > poolInUse && freePoolEntries_ > kPoolWasteSlack)
            compactChildPool();
    } catch (const std::bad_alloc&) {
    }
}

void RecollectionTree::compactText()
{
    std::vector<LargeBlock> chunks;
    chunks.reserve(1);
    chunks.emplace_back(liveTextBytes_);
    char* out = chunks.back().data();
    forEachNode([&out](Node& n) {
        if (n.textLength == 0)
            return;
        std::memcpy(out, n.text, n.textLength);
        n.text = out;
        out += n.textLength;
    });
    textChunks_.swap(chunks);
    textChunksInUse_ = 1;
    textCursor_ = nullptr;
    textRoom_ = 0;
    textAllocated_ = liveTextBytes_;
}

void RecollectionTree::compactChildPool()
{
    auto neededFor = [](const ChildList& list) -> std::size_t {
        return list.count ? std::bit_ceil(list.count) : 0;
    };
    std::size_t needed = neededFor(roots_);
    forEachNode([&](Node& n) { needed += neededFor(n.children); });

    LargeBlock block(needed * sizeof(NodeId));
    NodeId* const pool = reinterpret_cast<NodeId*>(block.data());
    std::size_t used = 0;
    auto move = [&](ChildList& list) {
        if (list.count == 0) {
            list = ChildList{};
            return;
        }
        const auto start = static_cast<std::uint32_t>(used);
        std::copy_n(childPool_ + list.start, list.count, pool + start);
        const auto capacity = std::bit_ceil(list.count);
        used += capacity;
        list.start = start;
        list.capacity = capacity;
    };
    move(roots_);
    forEachNode([&](Node& n) { move(n.children); });
    childPoolBlock_ = std::move(block);
    childPool_ = pool;
    childPoolSize_ = used;
    freeBlocks_.fill(kNone);
    freePoolEntries_ = 0;
}
