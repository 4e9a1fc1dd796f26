#pragma once
// One right-click menu for every text field and read-only text of the
// program. Qt's own menus name the keys beside their items, and in this
// program Ctrl+X ends it and Ctrl+A opens "О программе": a menu must never
// promise a key that does something else. These menus name no keys, speak
// Russian and offer only what works on the text at hand.

class QEvent;
class QMenu;
class QObject;
class QWidget;

/// The rule, for the program's event filter: answers the right-click (or
/// menu key) on any QLineEdit, QTextEdit or QPlainTextEdit; true when the
/// menu was shown.
bool textFieldMenuEvent(QObject* receiver, QEvent* event);

/// The menu for `field` (a QLineEdit, QTextEdit or QPlainTextEdit), or
/// nullptr for any other widget. The caller owns it.
QMenu* createTextFieldMenu(QWidget* field);
