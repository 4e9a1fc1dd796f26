// Contrast arithmetic and the colour that is made readable.
#include "base/Colours.h"

#include <gtest/gtest.h>

namespace {

TEST(Colours, ContrastRatioMatchesTheGuidelinesFigures) {
    // The ratio is (lighter + 0.05) / (darker + 0.05) over relative luminances, so black on white
    // gives 1.05 / 0.05 = 21, the highest possible, and equal colours give 1, the lowest.
    EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::white), 1.0, 0.001);
    // Pure blue on white, and the figures the issue measured.
    EXPECT_NEAR(contrastRatio(QColor(0, 0, 255), Qt::white), 8.59, 0.01);
    EXPECT_NEAR(contrastRatio(Qt::white, QColor(0xFF, 0xF3, 0xE8)), 1.09, 0.01);
}

struct ReadableCase {
    const char* name;
    QColor wanted;
    QColor background;
};

class Readable : public ::testing::TestWithParam<ReadableCase> {};

TEST_P(Readable, ReachesTheMinimumAndKeepsAReadableColour) {
    const ReadableCase& c = GetParam();
    const QColor got = readableOn(c.wanted, c.background);
    EXPECT_GE(contrastRatio(got, c.background), 4.5);
    // Blue on the light face has a ratio of about 7.5 and must come back unchanged. The other
    // three cases start below 4.5 (blue on the dark face is near 1.4), so their colour has to
    // change. With whole-number channels, the test below lets blue equal the larger of red and
    // green but not fall under it.
    if (contrastRatio(c.wanted, c.background) >= 4.5)
        EXPECT_EQ(got, c.wanted) << "a colour that reads already is kept";
    else
        EXPECT_GT(got.blue(), std::max(got.red(), got.green()) - 1) << "still bluish";
}

INSTANTIATE_TEST_SUITE_P(
    Colours, Readable,
    ::testing::Values(ReadableCase{"BlueOnLightFace", QColor(0, 0, 255), QColor(0xEF, 0xEF, 0xEF)},
                      ReadableCase{"BlueOnDarkFace", QColor(0, 0, 255), QColor(0x35, 0x35, 0x35)},
                      ReadableCase{"DimLinkOnDarkFace", QColor(42, 130, 218), QColor(0x35, 0x35, 0x35)},
                      ReadableCase{"PaleLinkOnWhite", QColor(150, 170, 255), Qt::white}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
