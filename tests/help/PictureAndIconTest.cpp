// The picture of the about-the-program window and the application icon, as
// files and as Qt loads them.
#include "help/AboutPicture.h"
#include "help/AppIcon.h"
#include "help/TransparentPicture.h"
#include "tests/help/HelpTestSupport.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row per scale of the picture: each HelpPicture test runs once for every row, and the name
// becomes the suffix of the test's name. The size is in pixels of the file, not in the units the
// window is laid out in.
struct PictureFile {
    const char* name;
    QString path;
    QSize size;
};

class HelpPicture : public ::testing::TestWithParam<PictureFile> {};

TEST_P(HelpPicture, IsABitmapOf24BitsPerPixelOfItsSize) {
    const QByteArray bmp = resourceBytes(GetParam().path);
    // The file header takes 14 bytes and the info header 40. The furthest field read below ends at
    // byte 34, so this check keeps all the reads inside the array.
    ASSERT_GE(bmp.size(), 54);
    EXPECT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(le32(bmp, 14), 40u) << "BITMAPINFOHEADER";
    EXPECT_EQ(qint32(le32(bmp, 18)), GetParam().size.width());
    // BMP heights are signed, and a negative one means rows stored from the top down. Expecting
    // the positive height therefore also demands the usual bottom-up order.
    EXPECT_EQ(qint32(le32(bmp, 22)), GetParam().size.height());
    EXPECT_EQ(le16(bmp, 28), 24) << "bits per pixel";
    EXPECT_EQ(le32(bmp, 30), 0u) << "uncompressed";

    const QImage image = QImage::fromData(bmp, "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), GetParam().size);
}

// The window makes the ground transparent by the colour of the bottom-left
// pixel. That must be white, and white may appear nowhere but in the ground
// around the drawing, or the head would show holes.
TEST_P(HelpPicture, WhiteIsExactlyTheGroundAroundTheDrawing) {
    const QImage image(GetParam().path);
    ASSERT_FALSE(image.isNull());
    const QRgb white = qRgb(255, 255, 255);
    ASSERT_EQ(image.pixel(0, image.height() - 1), white);

    const int w = image.width(), h = image.height();
    // A flood fill from the bottom-left corner counts the white pixels connected to it. The stack
    // is a vector, not recursion, so a large ground cannot exhaust the call stack.
    std::vector<bool> reached(size_t(w * h), false);
    std::vector<QPoint> todo{QPoint(0, h - 1)};
    int ground = 0;
    while (!todo.empty()) {
        const QPoint p = todo.back();
        todo.pop_back();
        // The bounds must be tested before the index is computed. In the 131 pixel wide picture,
        // point (-1, 5) would give 5 * 131 - 1 = 654, which is the last pixel of row 4.
        if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h)
            continue;
        const size_t i = size_t(p.y() * w + p.x());
        // A pixel can be queued by several neighbours. The reached flag makes it count once and
        // lets the loop come to an end.
        if (reached[i] || image.pixel(p) != white)
            continue;
        reached[i] = true;
        ++ground;
        // Only side neighbours are followed. White that touches the ground just at a corner is not
        // reached, and so counts as a hole.
        todo.insert(todo.end(), {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1),
                                 p - QPoint(0, 1)});
    }
    int allWhite = 0;
    int green = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QColor c = image.pixelColor(x, y);
            allWhite += c.rgb() == white;
            // Green must lead both red and blue by more than 40, so white, greys and yellowish
            // tones do not count.
            green += c.green() > c.red() + 40 && c.green() > c.blue() + 40;
        }
    }
    // The fill counts only white pixels, so ground can never exceed allWhite. A difference is
    // exactly the number of white pixels enclosed by the drawing.
    EXPECT_EQ(allWhite, ground) << "white pixels that the ground does not reach";
    EXPECT_GT(green, w * h / 4) << "the head is mostly green";
}

INSTANTIATE_TEST_SUITE_P(
    Scales, HelpPicture,
    ::testing::Values(PictureFile{"Normal", QStringLiteral(":/help_picture.bmp"), QSize(131, 149)},
                      PictureFile{"Double", QStringLiteral(":/help_picture@2x.bmp"), QSize(262, 298)}),
    [](const auto& info) { return std::string(info.param.name); });

// The 2x picture is the same drawing, sampled finer: reduced to 1x it covers
// the same pixels, yet it is not the 1x picture with its pixels doubled.
TEST(HelpPictureDouble, IsTheSameDrawingInFinerDetail) {
    const QImage normal(QStringLiteral(":/help_picture.bmp"));
    const QImage fine(QStringLiteral(":/help_picture@2x.bmp"));
    ASSERT_EQ(normal.size(), QSize(131, 149));
    ASSERT_EQ(fine.size(), QSize(262, 298));
    const QRgb white = qRgb(255, 255, 255);
    int agree = 0;
    int splitBlocks = 0;
    for (int y = 0; y < 149; ++y) {
        for (int x = 0; x < 131; ++x) {
            // Each 1x pixel corresponds to a block of four 2x pixels. The last one, (130, 148),
            // maps to columns 260 and 261 and rows 296 and 297, the far corner of the fine
            // picture.
            int drawn = 0;
            for (QPoint d : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)})
                drawn += fine.pixel(2 * x + d.x(), 2 * y + d.y()) != white;
            // A block with two or more drawn pixels counts as drawn, so an edge that cuts a block
            // in half falls on the drawing's side.
            agree += (drawn >= 2) == (normal.pixel(x, y) != white);
            // In a picture made by doubling pixels every block would hold 0 or 4 drawn pixels and
            // this count would stay 0.
            splitBlocks += drawn != 0 && drawn != 4;
        }
    }
    // Of 19519 pixels at least 18933 must agree, which leaves room for 586 differences along the
    // edges.
    EXPECT_GE(agree, 131 * 149 * 97 / 100) << "pixels where the two drawings agree";
    EXPECT_GE(splitBlocks, 300) << "2x2 blocks that the edge of the drawing crosses";
}

TEST(AboutPicture, TakesTheDoubleDrawingOnAScaledScreen) {
    struct Row {
        qreal screen;
        QSize pixels;
        qreal ratio;
    };
    // Ratios 1.5 and 3.0 have no drawing of their own and must get the double one, still marked
    // with ratio 2. 262 / 2 = 131 and 298 / 2 = 149, so the picture takes the same room in the
    // window on every screen.
    for (const Row& row : {Row{1.0, QSize(131, 149), 1.0}, Row{1.5, QSize(262, 298), 2.0},
                           Row{2.0, QSize(262, 298), 2.0}, Row{3.0, QSize(262, 298), 2.0}}) {
        const QPixmap picture = aboutPicture(row.screen);
        EXPECT_EQ(picture.size(), row.pixels) << "screen ratio " << row.screen;
        EXPECT_EQ(picture.devicePixelRatio(), row.ratio) << "screen ratio " << row.screen;
        EXPECT_EQ(picture.deviceIndependentSize(), QSizeF(131, 149)) << "screen ratio " << row.screen;
        const QImage image = picture.toImage();
        EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 0) << "screen ratio " << row.screen;
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255)
            << "screen ratio " << row.screen;
    }
}

TEST(TransparentGround, ClearsEveryPixelOfTheBottomLeftColourAndNothingElse) {
    // This format has no alpha channel, so the function has to return an image in a format that
    // has one.
    QImage picture(3, 2, QImage::Format_RGB888);
    const QRgb ground = qRgb(200, 10, 10);
    const QRgb other = qRgb(10, 200, 10);
    picture.setPixel(0, 0, qRgb(255, 255, 255));  // top-left: not the key
    picture.setPixel(1, 0, other);
    // The ground pixels of column 2 are cut off from the bottom-left one by column 1. They must be
    // cleared all the same: the rule goes by colour, not by connection as the flood fill above
    // does.
    picture.setPixel(2, 0, ground);
    picture.setPixel(0, 1, ground);  // bottom-left
    picture.setPixel(1, 1, other);
    picture.setPixel(2, 1, ground);

    const QImage result = withTransparentGround(picture);
    ASSERT_EQ(result.size(), picture.size());
    for (QPoint p : {QPoint(2, 0), QPoint(0, 1), QPoint(2, 1)})
        EXPECT_EQ(qAlpha(result.pixel(p)), 0) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(1, 1)}) {
        EXPECT_EQ(qAlpha(result.pixel(p)), 255) << p.x() << "," << p.y();
        // The alpha bits are forced on so that this line compares the colour alone.
        EXPECT_EQ(result.pixel(p) | 0xff000000u, picture.pixel(p)) << p.x() << "," << p.y();
    }
    // A null image has no bottom-left pixel to take the colour from, and must come back as null.
    EXPECT_TRUE(withTransparentGround(QImage()).isNull());
}

TEST(ApplicationIcon, IsOneImageOf32By32In16Colours) {
    const QByteArray ico = resourceBytes(QStringLiteral(":/taldrin.ico"));
    // The smallest size that holds the icon directory (6 bytes), its one entry (16) and a bitmap
    // header (40).
    ASSERT_GE(ico.size(), 6 + 16 + 40);
    EXPECT_EQ(le16(ico, 0), 0);
    EXPECT_EQ(le16(ico, 2), 1) << "icon, not cursor";
    EXPECT_EQ(le16(ico, 4), 1) << "one image";
    // The entry starts at byte 6. The cast keeps a byte of 128 or more from turning negative where
    // char is signed.
    EXPECT_EQ(quint8(ico[6]), 32) << "width";
    EXPECT_EQ(quint8(ico[7]), 32) << "height";
    EXPECT_EQ(quint8(ico[8]), 16) << "colours";
    EXPECT_EQ(le16(ico, 12), 4) << "bits per pixel";
    // The entry stores where its bitmap begins. The offset comes from the file, so it is checked
    // before anything is read through it.
    const int image = int(le32(ico, 18));
    ASSERT_LE(image + 40, ico.size());
    EXPECT_EQ(le16(ico, image + 14), 4) << "bits per pixel of the bitmap";
    // 40 + 64 + 512 + 128 = 744 bytes from the bitmap's start: 32 rows of 16 bytes at two pixels
    // per byte, then 32 mask rows of 4 bytes at one bit per pixel. Equality also rules out
    // trailing data.
    EXPECT_EQ(ico.size(), image + 40 + 16 * 4 + 32 * 16 + 32 * 4)
        << "header, palette, 4-bit image and mask";
}

TEST(ApplicationIcon, LoadsAsA32By32IconWithTransparentCorners) {
    const QIcon icon = applicationIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));

    const QImage image = icon.pixmap(32, 32).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Only opaque pixels are collected, so the transparent ground does not add to the
            // count of colours.
            if (qAlpha(image.pixel(x, y)) == 255)
                colours.insert(image.pixel(x, y));
        }
    }
    EXPECT_LE(colours.size(), 16);
    EXPECT_GE(colours.size(), 4) << "a drawing, not a blot";
    EXPECT_EQ(qAlpha(image.pixel(31, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 31)), 0);
}

}  // namespace
