#pragma once
// Colours that stay readable under light and dark colour schemes: a colour
// the program fixes always comes with its partner (text with background),
// and a colour taken from the scheme is checked against what it is drawn on.

#include <QColor>
#include <QPalette>

class QWidget;

/// Contrast ratio of two opaque colours as the web's accessibility
/// guidelines define it: 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

/// `wanted` as it is when its contrast on `background` reaches `minimum`,
/// otherwise moved step by step toward black or white (whichever lies
/// farther from the background) until it does.
QColor readableOn(const QColor& wanted, const QColor& background, double minimum = 4.5);

/// Gives a widget whose `background` role the form fixes the partner text
/// colour, black or white, whichever reads better, in every colour group.
void partnerFixedBackground(QWidget* widget, QPalette::ColorRole background, QPalette::ColorRole text);
