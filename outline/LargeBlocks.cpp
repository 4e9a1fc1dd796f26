/*
 * Picks a source for each block, an aligned system mapping for whole huge pages or else the heap,
 * and remembers which, so that release() gives it back the same way. Moving hands over ownership
 * and leaves the source empty, so no block is freed twice. ByteBuffer grows by copying its filled
 * bytes into a bigger block and moving that over the old one.
 */
#include "outline/LargeBlocks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

namespace {

std::atomic<std::size_t> mappedBytes{0};

#if defined(MADV_HUGEPAGE) && defined(MAP_ANONYMOUS)
// Maps `bytes` (whole huge pages) at a huge page boundary and asks for huge
// pages; nullptr when the system refuses the mapping.
char* mapOnHugePages(std::size_t bytes)
{
    // Map one huge page more than needed and give back what lies outside the
    // aligned range.
    const std::size_t span = bytes + LargeBlock::kHugePage;
    void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // Rounds up to a boundary. If a 2 MiB block is mapped at 5 MiB, span is 4 MiB, aligned is 6
    // MiB, and head and tail are 1 MiB each; an already aligned start gives head 0 and tail 2 MiB.
    const std::uintptr_t aligned = (start + LargeBlock::kHugePage - 1) & ~(std::uintptr_t{LargeBlock::kHugePage} - 1);
    const std::size_t head = aligned - start;
    const std::size_t tail = span - head - bytes;
    if (head)
        ::munmap(raw, head);
    if (tail)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    // Only a hint: without it the block still works, with small pages.
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}
#define TALDRIN_HUGE_PAGES 1
#endif

}  // namespace

LargeBlock::LargeBlock(std::size_t bytes)
{
    if (bytes == 0)
        return;
#ifdef TALDRIN_HUGE_PAGES
    if (bytes % kHugePage == 0) {
        if (char* mapped = mapOnHugePages(bytes)) {
            data_ = mapped;
            size_ = bytes;
            mapped_ = true;
            mappedBytes.fetch_add(bytes, std::memory_order_relaxed);
            return;
        }
    }
#endif
    data_ = static_cast<char*>(::operator new(bytes));
    size_ = bytes;
}

LargeBlock::~LargeBlock()
{
    release();
}

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false))
{
}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

void LargeBlock::release() noexcept
{
    if (!data_)
        return;
#ifdef TALDRIN_HUGE_PAGES
    // Unmapping needs the mapped length, so size_ is cleared only after munmap and the counter
    // have used it.
    if (mapped_) {
        ::munmap(data_, size_);
        mappedBytes.fetch_sub(size_, std::memory_order_relaxed);
        data_ = nullptr;
        size_ = 0;
        mapped_ = false;
        return;
    }
#endif
    ::operator delete(data_);
    data_ = nullptr;
    size_ = 0;
}

std::size_t LargeBlock::bytesOutsideHeap() noexcept
{
    return mappedBytes.load(std::memory_order_relaxed);
}

void ByteBuffer::reserveMore(std::size_t bytes)
{
    if (room() >= bytes)
        return;
    if (bytes > SIZE_MAX - size_)
        throw std::bad_alloc();
    std::size_t wanted = size_ + bytes;
    // With 1.5 MiB filled, asking for 1 MiB more gives 2.5 MiB, rounded to 4 MiB so that the block
    // can be mapped; totals under 2 MiB stay exact.
    if (wanted >= LargeBlock::kHugePage)
        wanted = LargeBlock::roundUpToHugePages(wanted);
    // A throw here leaves the buffer as it was. After success, pointers taken earlier from data()
    // or end() no longer hold.
    LargeBlock bigger(wanted);
    if (size_ != 0)
        std::memcpy(bigger.data(), block_.data(), size_);
    block_ = std::move(bigger);
}
