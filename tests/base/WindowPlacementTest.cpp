// Where a window goes when it comes to another monitor, and centring.
#include "base/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

struct MonitorCase {
    const char* name;
    QRect outer, from, to;
    QPoint expected;
};

class SameOffset : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(SameOffset, KeepsTheOffsetAndStaysInside) {
    const MonitorCase& c = GetParam();
    const QPoint got = sameOffsetOnMonitor(c.outer, c.from, c.to);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << got.x() << "," << got.y();
}

// The monitors touch at x = 1280; the second is smaller both ways, so a window that fits the first
// can overhang it.
const QRect left(0, 0, 1280, 1024);
const QRect right(1280, 0, 1024, 768);

// PushedLeftAndUp: x 1000 + 1280 = 2280 would end at 2560, past the right edge 2304, so it becomes
// 2304 - 280 = 2024; y becomes 768 - 250 = 518. ExactlyFitting ends right on both edges and is not
// pushed. MonitorAbove shows that a negative y is kept: 20 - 768 = -748.
INSTANTIATE_TEST_SUITE_P(
    Table, SameOffset,
    ::testing::Values(MonitorCase{"LeftToRight", {191, 114, 470, 370}, left, right, {1471, 114}},
                      MonitorCase{"RightToLeft", {1471, 114, 470, 370}, right, left, {191, 114}},
                      MonitorCase{"PushedLeftAndUp", {1000, 700, 280, 250}, left, right, {2024, 518}},
                      MonitorCase{"PushedLeftOnly", {900, 100, 280, 250}, left, right, {2024, 100}},
                      MonitorCase{"ExactlyFitting", {744, 518, 280, 250}, left, right, {2024, 518}},
                      MonitorCase{"MonitorAbove", {10, 20, 100, 100}, left, QRect(0, -768, 1024, 768), {10, -748}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Centring, HalvesRoundTowardZeroAndNegativesBecomeZero) {
    // (1280 - 343) / 2 = 468.5 gives 468. The next case adds the monitor's own left edge: 1280 +
    // 298 = 1578. In the last the window is larger than the area.
    EXPECT_EQ(centredTopLeft(QRect(0, 0, 1280, 1024), QSize(343, 451)), QPoint(468, 286));
    EXPECT_EQ(centredTopLeft(QRect(1280, 0, 1024, 768), QSize(427, 105)), QPoint(1578, 331));
    EXPECT_EQ(centredTopLeft(QRect(0, 0, 300, 200), QSize(401, 301)), QPoint(0, 0));
}

}  // namespace
