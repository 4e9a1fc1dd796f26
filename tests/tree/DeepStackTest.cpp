// Work run on a stack of its own: deeper than the thread's stack allows,
// with failures carried back to the caller.
#include "tree/DeepStack.h"

#include <gtest/gtest.h>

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

TEST(DeepStack, RecursesFarBeyondTheThreadsOwnStack) {
    constexpr int kLevels = 200'000;  // about 100 MB of stack
    int reached = -1;
    runOnDeepStack(std::size_t{kLevels} * 1024, [&] { reached = descend(kLevels); });
    EXPECT_EQ(reached, kLevels);
}

TEST(DeepStack, AFailureComesOutOfTheCallAndTheNextRunWorks) {
    EXPECT_THROW(runOnDeepStack(1 << 20, [] { throw std::runtime_error("Unable to insert an item"); }),
                 std::runtime_error);
    int runs = 0;
    runOnDeepStack(1 << 20, [&] { runOnDeepStack(1 << 20, [&] { ++runs; }); });
    EXPECT_EQ(runs, 1);
}

}  // namespace
