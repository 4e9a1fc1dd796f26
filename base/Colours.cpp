/*
 * Computes contrast from relative luminance and picks colours by it: readableOn() adjusts a given
 * colour, partnerFixedBackground() chooses between black and white.
 */
#include "base/Colours.h"

#include <QWidget>

#include <cmath>

namespace {

// Undoes the sRGB gamma, since luminance is a weighted sum of linear light; `c` runs from 0 to 1.
double channel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// In whole 8-bit steps, as the colour will be drawn.
QColor mixed(const QColor& from, const QColor& to, double t) {
    const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

constexpr QPalette::ColorGroup groups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // White on black gives (1 + 0.05) / (0 + 0.05) = 21; the order of the arguments does not
    // matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& background, double minimum) {
    if (contrastRatio(wanted, background) >= minimum)
        return wanted;
    const QColor end = contrastRatio(Qt::white, background) > contrastRatio(Qt::black, background)
                           ? QColor(Qt::white) : QColor(Qt::black);
    // Each step goes 5% further: a channel of 100 heading for 255 becomes 108 at step 1. The first
    // step that suffices wins; if none does, pure black or white is returned, even below
    // `minimum`.
    for (int step = 1; step < 20; ++step) {
        const QColor c = mixed(wanted, end, step / 20.0);
        if (contrastRatio(c, background) >= minimum)
            return c;
    }
    return end;
}

void partnerFixedBackground(QWidget* widget, QPalette::ColorRole background, QPalette::ColorRole text) {
    QPalette pal = widget->palette();
    for (const QPalette::ColorGroup group : groups) {
        const QColor ground = pal.color(group, background);
        const bool darkText = contrastRatio(Qt::black, ground) >= contrastRatio(Qt::white, ground);
        pal.setColor(group, text, darkText ? QColor(Qt::black) : QColor(Qt::white));
    }
    widget->setPalette(pal);
}
