#pragma once
// The rule of every field that takes a list row or a node text: one line of
// Windows-1251 characters, since that is all an outline file can carry.
// While the user types or pastes, each line break (CR LF, a lone CR, a lone
// LF) becomes one space, a NUL is dropped and a character the code page
// cannot hold becomes "?". When the text is committed its leading TABs and
// SPACEs go too: the file would read them as indentation.

#include <QString>
#include <string>

class QLineEdit;

/// The text as the field keeps it: line breaks as spaces, no NUL, "?" for
/// what Windows-1251 cannot hold.
QString singleLineCp1251(const QString& text);

/// The text a commit stores, as Windows-1251 bytes: the rule above, then
/// the leading TABs and SPACEs dropped. Trailing spaces and inner TABs stay.
std::string committedLine(const QString& text);

/// Applies the rule to a field on every road a text takes in (keys, paste,
/// the X11 selection, a drop, insert(), setText()), and lifts QLineEdit's
/// 32,767-character limit: the field holds any text a node can hold.
void keepSingleLineCp1251(QLineEdit* field);
