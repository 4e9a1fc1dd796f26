#pragma once
// Storage for the big arrays of a large tree. Filling fresh memory costs a
// page fault per page; where the system offers huge pages, a block whose
// size is a whole number of them is placed on their boundaries and asked to
// be backed by them, so a million-node tree costs tens of faults instead of
// tens of thousands. Other blocks come from the ordinary heap.

#include <cstddef>

class LargeBlock {
public:
    /// Blocks of a whole number of these bytes may get huge pages.
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    LargeBlock() noexcept = default;
    /// Throws std::bad_alloc. The bytes are uninitialised.
    explicit LargeBlock(std::size_t bytes);
    ~LargeBlock();
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;

    char* data() const { return data_; }
    std::size_t size() const { return size_; }

    /// `bytes` rounded down to whole huge pages (possibly 0).
    static constexpr std::size_t hugePart(std::size_t bytes) { return bytes / kHugePage * kHugePage; }
    /// `bytes` rounded up to whole huge pages.
    static constexpr std::size_t roundUpToHugePages(std::size_t bytes)
    {
        return (bytes + kHugePage - 1) / kHugePage * kHugePage;
    }

    /// Bytes of the blocks alive now that were taken from the system
    /// directly rather than from the heap, which heap statistics miss.
    static std::size_t bytesOutsideHeap() noexcept;

private:
    void release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;  // straight from the system, not from the heap
};

/// A byte buffer that grows in large blocks, for reading a whole file in.
class ByteBuffer {
public:
    std::size_t size() const { return size_; }
    const char* data() const { return block_.data(); }

    /// Makes room for at least `bytes` more bytes after the filled ones.
    /// Throws std::bad_alloc.
    void reserveMore(std::size_t bytes);
    /// Free bytes after the filled ones, and where they start.
    std::size_t room() const { return block_.size() - size_; }
    char* end() { return block_.data() + size_; }
    /// Counts `bytes` written at end() as filled.
    void grow(std::size_t bytes) { size_ += bytes; }

private:
    LargeBlock block_;
    std::size_t size_ = 0;
};
