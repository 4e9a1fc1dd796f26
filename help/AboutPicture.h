#pragma once

#include <QPixmap>

/// The picture of the about-the-program window for a screen with the given
/// device pixel ratio, its white ground made transparent. Above 1 it is the
/// drawing made at twice the resolution, marked with ratio 2 so that it keeps
/// the 131 x 149 size of the 1x drawing and stays sharp when scaled.
QPixmap aboutPicture(qreal devicePixelRatio);

/// The device pixel ratio of the picture aboutPicture() gives for a screen:
/// 1 or 2.
qreal aboutPictureRatio(qreal devicePixelRatio);
