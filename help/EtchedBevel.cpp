#include "help/EtchedBevel.h"

#include <QPainter>

void EtchedBevel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width() - 1;
    const int h = height() - 1;
    // Each rectangle is one pixel narrower and lower than the widget.
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(1, 1, w - 1, h - 1);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(0, 0, w - 1, h - 1);
}
