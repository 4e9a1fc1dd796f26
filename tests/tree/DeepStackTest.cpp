// Work run on a stack of its own, made once and reused: deeper than the
// thread's stack allows, with failures carried back to the caller.
#include "tree/DeepStack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>

namespace {

// About 512 bytes of stack per level: the frame is read after the call,
// so the compiler can turn none of it into a loop.
int descend(int levels) {
    volatile char frame[512];
    frame[levels % 512] = 1;
    if (levels == 0)
        return 0;
    const int below = descend(levels - 1);
    return below + frame[levels % 512];
}

TEST(DeepStack, RecursesFarBeyondTheThreadsOwnStackAgainAndAgain) {
    constexpr int kLevels = 200'000;  // about 100 MB of stack
    DeepStack stack;
    ASSERT_TRUE(stack.reserve(std::size_t{kLevels} * 1024));
    for (int round = 0; round < 3; ++round) {
        int reached = -1;
        stack.run([&] { reached = descend(kLevels); });
        EXPECT_EQ(reached, kLevels) << "round " << round;
    }
}

TEST(DeepStack, AFailureComesOutOfTheRunAndTheNextRunWorks) {
    DeepStack stack;
    ASSERT_TRUE(stack.reserve(1 << 20));
    EXPECT_THROW(stack.run([] { throw std::runtime_error("Unable to insert an item"); }), std::runtime_error);
    // Work started from work on the stack runs right there.
    int runs = 0;
    stack.run([&] { stack.run([&] { ++runs; }); });
    EXPECT_EQ(runs, 1);
}

TEST(DeepStack, GrowsOnlyWhenAskedForMoreAndKeepsItsStackWhenRefused) {
    DeepStack stack;
    int runs = 0;
    stack.run([&] { ++runs; });  // no stack yet: runs where it is called
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(stack.size(), 0u);

    ASSERT_TRUE(stack.reserve(4 << 20));
    const std::size_t four = stack.size();
    EXPECT_GE(four, std::size_t{4} << 20);
    EXPECT_TRUE(stack.reserve(1 << 20));
    EXPECT_EQ(stack.size(), four);
    ASSERT_TRUE(stack.reserve(std::size_t{64} << 20));
    EXPECT_GE(stack.size(), std::size_t{64} << 20);
    const std::size_t sixtyFour = stack.size();

    // No stack can be made while work runs on the one there is, and no
    // system grants one of nearly the whole address space.
    stack.run([&] { EXPECT_FALSE(stack.reserve(std::size_t{128} << 20)); });
    EXPECT_FALSE(stack.reserve(SIZE_MAX / 2));
    EXPECT_EQ(stack.size(), sixtyFour);
    int reached = -1;
    stack.run([&] { reached = descend(60'000); });
    EXPECT_EQ(reached, 60'000);
}

}  // namespace
