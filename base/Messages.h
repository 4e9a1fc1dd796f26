#pragma once
// The two boxes through which the program speaks to the user.

#include <QString>

/// "Пересмотр": the caption of both message boxes.
QString applicationTitle();

/// Modal box, no icon, one "OK" (Enter, Esc and the close box dismiss it).
void showInformation(const QString& text);

/// The failure text as the error box shows it: a "." is appended when the
/// text's last character (in Windows-1251) comes after "." in the code page.
QString errorMessageText(const QString& failure);

/// Modal box with the stop icon and "OK", showing errorMessageText(failure).
void showError(const QString& failure);
