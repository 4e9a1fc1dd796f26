/*
 * Makes one colour of a picture transparent, pixel by pixel, in a 32-bit copy.
 */
#include "help/TransparentPicture.h"

QImage withTransparentGround(const QImage& picture) {
    if (picture.isNull())
        return {};
    QImage result = picture.convertToFormat(QImage::Format_ARGB32);
    // With alpha forced to 255 on both sides only colour counts: 0x00ffffff matches 0xffffffff.
    const QRgb ground = result.pixel(0, result.height() - 1) | 0xff000000u;
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            if ((line[x] | 0xff000000u) == ground)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    return result;
}
