#pragma once
// The program's fonts. Every window is laid out in fixed pixels for an
// 11-pixel "MS Sans Serif"; where that font is missing the fallbacks are
// chosen so that every caption still fits its control.

#include <QFont>

/// "MS Sans Serif", 8 points (11 pixels), with its fallbacks.
QFont programFont();

/// "MS Serif" at 9 pixels (small print), with its fallbacks.
QFont smallSerifFont();
