#pragma once
// Every text the program keeps is Windows-1251: conversions between the
// fields' texts and the bytes the program keeps. The fields' own rule is in
// base/SingleLineInput.h.

#include <QString>
#include <string>

/// The text with every character outside Windows-1251 replaced by "?".
QString cp1251Visible(const QString& text);

/// Windows-1251 bytes of a text (characters outside it become "?").
std::string toCp1251(const QString& text);

/// Text of Windows-1251 bytes.
QString fromCp1251(const std::string& bytes);
