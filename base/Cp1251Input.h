#pragma once
// Every text the program keeps is Windows-1251. An edit field that follows
// this rule turns each character the code page cannot hold into "?" the
// moment it is typed or pasted, so what the user sees is what is kept.

#include <QString>
#include <string>

class QLineEdit;

/// Applies the rule to a field (typing, pasting, dropping).
void keepCp1251Only(QLineEdit* field);

/// The text with every character outside Windows-1251 replaced by "?".
QString cp1251Visible(const QString& text);

/// Windows-1251 bytes of a text (characters outside it become "?").
std::string toCp1251(const QString& text);

/// Text of Windows-1251 bytes.
QString fromCp1251(const std::string& bytes);
