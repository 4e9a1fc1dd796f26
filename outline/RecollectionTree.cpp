#include "RecollectionTree.h"

#include "Errors.h"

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
        if (c.row + 1 < siblings.count)
            return childPool_[siblings.start + c.row + 1];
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
    if (count_ >= capacity_ || text.size() >= kNone)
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
    const std::uint32_t row = node(id).row;
    const bool notify = notifying();
    if (notify)
        observer_->beginRemove(parent, row);

    ChildList& siblings = listOf(parent);
    NodeId* ids = childPool_.data() + siblings.start;
    for (std::uint32_t r = row + 1; r < siblings.count; ++r) {
        ids[r - 1] = ids[r];
        node(ids[r]).row = r - 1;
    }
    if (--siblings.count == 0)
        releaseBlock(siblings);
    releaseSubtree(id);
    if (count_ == 0)
        empty(false);
    else
        compactIfWasteful();

    if (notify)
        observer_->endRemove();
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

void RecollectionTree::ensureFreeSlot()
{
    if (freeSlot_ != kNone || slotsUsed_ < nodeChunks_.size() * kNodeChunkSize)
        return;
    if (slotsUsed_ + kNodeChunkSize > kMaxSlots)
        throw EOutOfResources();
    nodeChunks_.reserve(nodeChunks_.size() + 1);
    nodeChunks_.push_back(std::make_unique_for_overwrite<Node[]>(kNodeChunkSize));
}

void RecollectionTree::ensureRoomForChild(ChildList& list)
{
    if (list.count < list.capacity)
        return;
    if (list.capacity > kNone / 4)
        throw EOutOfResources();
    const std::uint32_t capacity = list.capacity ? list.capacity * 2 : 1;
    const std::uint32_t start = allocateBlock(capacity);
    std::copy_n(childPool_.data() + list.start, list.count, childPool_.data() + start);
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
    const std::size_t start = childPool_.size();
    if (start + capacity >= kNone)
        throw EOutOfResources();
    childPool_.resize(start + capacity);
    return static_cast<std::uint32_t>(start);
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
        const TextChunk& kept = textChunks_[textChunksInUse_++];
        textAllocated_ += kept.size;
        if (kept.size >= atLeast) {
            textCursor_ = kept.bytes.get();
            textRoom_ = kept.size;
            return;
        }
    }
    const std::size_t size = std::max(atLeast, std::clamp(textAllocated_ / 8, kMinTextChunk, kMaxTextChunk));
    textChunks_.reserve(textChunks_.size() + 1);
    textChunks_.push_back(TextChunk{std::make_unique_for_overwrite<char[]>(size), size});
    ++textChunksInUse_;
    textAllocated_ += size;
    textCursor_ = textChunks_.back().bytes.get();
    textRoom_ = size;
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
    if (keepStorage) {
        childPool_.clear();
    } else {
        nodeChunks_.clear();
        std::vector<NodeId>().swap(childPool_);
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
        const std::size_t poolInUse = childPool_.size() - freePoolEntries_;
        if (freePoolEntries_ > poolInUse && freePoolEntries_ > kPoolWasteSlack)
            compactChildPool();
    } catch (const std::bad_alloc&) {
    }
}

void RecollectionTree::compactText()
{
    std::vector<TextChunk> chunks;
    chunks.reserve(1);
    chunks.push_back(TextChunk{std::make_unique_for_overwrite<char[]>(liveTextBytes_), liveTextBytes_});
    char* out = chunks.back().bytes.get();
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

    std::vector<NodeId> pool;
    pool.reserve(needed);
    auto move = [&](ChildList& list) {
        if (list.count == 0) {
            list = ChildList{};
            return;
        }
        const auto start = static_cast<std::uint32_t>(pool.size());
        pool.insert(pool.end(), childPool_.begin() + list.start,
                    childPool_.begin() + list.start + list.count);
        const auto capacity = std::bit_ceil(list.count);
        pool.resize(start + capacity);
        list.start = start;
        list.capacity = capacity;
    };
    move(roots_);
    forEachNode([&](Node& n) { move(n.children); });
    childPool_.swap(pool);
    freeBlocks_.fill(kNone);
    freePoolEntries_ = 0;
}
