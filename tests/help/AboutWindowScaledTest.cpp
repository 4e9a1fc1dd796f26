// The about-the-program window on a screen scaled to 200 %: the picture is
// drawn from the 2x drawing, not the 1x one enlarged. A binary of its own,
// because the scale is fixed when the application starts.
#include "help/TForm3.h"
#include "help/TransparentPicture.h"
#include "tests/help/HelpTestSupport.h"

#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Set before main() creates the application.
const bool screenScaled = qputenv("QT_SCALE_FACTOR", "2");

// What the label shows for a picture file: the picture with its ground
// made transparent, scaled smoothly to the label's 121 x 137 pixels at
// ratio 2, on the window's face.
QImage shownFrom(const QString& path, QRgb face) {
    QImage picture = withTransparentGround(QImage(path))
                         .scaled(242, 274, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(1);  // a name ending in "@2x" says 2
    QImage result(picture.size(), QImage::Format_RGB32);
    result.fill(face);
    QPainter(&result).drawImage(0, 0, picture);
    return result;
}

// Mean difference of the green channel, over the picture's area.
double distance(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGreen(a.pixel(x, y)) - qGreen(b.pixel(x, y)));
    }
    return sum / (a.width() * a.height());
}

TEST(AboutWindowScaled, ShowsTheDoubleDrawing) {
    ASSERT_TRUE(screenScaled);
    TForm3 form;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_EQ(form.devicePixelRatioF(), 2.0);

    const auto* image = form.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixmap().devicePixelRatio(), 2.0);
    EXPECT_EQ(image->pixmap().size(), QSize(262, 298));

    const QImage shot = form.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(542, 426)) << "the window's 271 x 213 pixels, doubled";
    const QImage area = shot.copy(16, 16, 242, 274).convertToFormat(QImage::Format_RGB32);
    const QRgb face = form.palette().color(QPalette::Window).rgb();
    const double fromDouble = distance(area, shownFrom(QStringLiteral(":/help_picture@2x.bmp"), face));
    const double fromNormal = distance(area, shownFrom(QStringLiteral(":/help_picture.bmp"), face));
    EXPECT_LT(fromDouble, 1.0);
    EXPECT_GT(fromNormal, 3 * fromDouble + 1.0) << "the 1x drawing enlarged is on screen";
}

}  // namespace
