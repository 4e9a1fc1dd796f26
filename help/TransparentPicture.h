#pragma once

#include <QImage>

/// The picture with every pixel of its bottom-left pixel's colour made fully
/// transparent, so that the ground shows the window behind it. A null image
/// stays null.
QImage withTransparentGround(const QImage& picture);
