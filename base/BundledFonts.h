#pragma once
// Fonts the program carries in its own resources, for systems whose fonts
// could not be counted on (Windows): Liberation Sans and Liberation Serif,
// the faces the windows' fixed layouts are measured with.

/// Makes the carried fonts known to Qt, once; does nothing where the program
/// carries none (Linux has them from the fonts-liberation package).
void loadBundledFonts();
