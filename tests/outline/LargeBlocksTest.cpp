/*
 * Checks that large memory blocks keep their bytes and their accounting through moves, and that a
 * buffer filled in steps keeps its content as it grows. Both tests write a pattern that follows
 * from the position and compute it again to compare, so a lost or shifted page shows.
 */
#include "outline/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

TEST(LargeBlock, EveryByteIsUsableAndTheMappedOnesAreAccountedAndGivenBack)
{
    constexpr std::size_t kHuge = LargeBlock::kHugePage;
    // The sizes lie on both sides of a huge page: 3 * kHuge is a whole multiple and may be mapped,
    // while kHuge + 1 must come from the heap.
    for (const std::size_t size : {std::size_t{1}, std::size_t{4096}, kHuge - 1, kHuge, kHuge + 1, 3 * kHuge}) {
        const std::size_t before = LargeBlock::bytesOutsideHeap();
        {
            LargeBlock block(size);
            ASSERT_NE(block.data(), nullptr) << size;
            EXPECT_EQ(block.size(), size);
            // Whole huge pages may be mapped on their own; anything else
            // comes from the heap, which its own statistics count.
            const std::size_t mapped = LargeBlock::bytesOutsideHeap() - before;
            EXPECT_TRUE(mapped == 0 || (mapped == size && size % kHuge == 0)) << size;
            if (mapped) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % kHuge, 0u) << size;
            }

            for (std::size_t i = 0; i < size; i += 4096)
                block.data()[i] = static_cast<char>(i / 4096);
            block.data()[size - 1] = 'z';

            LargeBlock moved(std::move(block));
            EXPECT_EQ(block.data(), nullptr);
            EXPECT_EQ(block.size(), 0u);
            // The last byte is left out because 'z' has replaced its mark: with size 1 this loop
            // checks nothing, with kHuge + 1 it stops before offset kHuge.
            for (std::size_t i = 0; i + 1 < size; i += 4096)
                ASSERT_EQ(moved.data()[i], static_cast<char>(i / 4096)) << size << " at " << i;
            EXPECT_EQ(moved.data()[size - 1], 'z');

            LargeBlock other(kHuge);
            // If the block `other` held was mapped, it must be given back here, or the count would
            // stay above `mapped`.
            other = std::move(moved);
            EXPECT_EQ(other.size(), size);
            EXPECT_EQ(LargeBlock::bytesOutsideHeap() - before, mapped);
        }
        EXPECT_EQ(LargeBlock::bytesOutsideHeap(), before) << size;
    }
    EXPECT_EQ(LargeBlock(0).data(), nullptr);
}

TEST(ByteBuffer, GrowingKeepsTheFilledBytesAcrossHugePageSizes)
{
    ByteBuffer buffer;
    std::size_t written = 0;
    // Steps that cross the huge-page size in both small and large jumps.
    for (const std::size_t step : {std::size_t{1}, std::size_t{4095}, LargeBlock::kHugePage - 7, std::size_t{100},
                                   LargeBlock::kHugePage + 3}) {
        buffer.reserveMore(step);
        ASSERT_GE(buffer.room(), step);
        // The pattern repeats after 251 bytes, which does not divide a page, so a page copied to
        // the wrong place does not match.
        for (std::size_t i = 0; i < step; ++i)
            buffer.end()[i] = static_cast<char>((written + i) * 31 % 251);
        buffer.grow(step);
        written += step;
    }
    ASSERT_EQ(buffer.size(), written);
    for (std::size_t i = 0; i < written; ++i)
        ASSERT_EQ(buffer.data()[i], static_cast<char>(i * 31 % 251)) << "byte " << i;
}
