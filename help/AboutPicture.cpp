#include "help/AboutPicture.h"

#include "help/ProgramResources.h"
#include "help/TransparentPicture.h"

#include <QImage>

qreal aboutPictureRatio(qreal devicePixelRatio) {
    // At 150 % the 2x drawing scaled down looks better than the 1x one
    // scaled up, so any ratio above 1 takes it.
    return devicePixelRatio > 1.0 ? 2.0 : 1.0;
}

QPixmap aboutPicture(qreal devicePixelRatio) {
    loadProgramResources();
    const qreal ratio = aboutPictureRatio(devicePixelRatio);
    QPixmap picture = QPixmap::fromImage(withTransparentGround(QImage(
        ratio > 1.0 ? QStringLiteral(":/help_picture@2x.bmp") : QStringLiteral(":/help_picture.bmp"))));
    picture.setDevicePixelRatio(ratio);
    return picture;
}
