#pragma once
// Enter presses the focused button, as Space does, in every window; no
// button is ever a default button, so Enter elsewhere presses nothing.

class QWidget;

/// Applies the rule to every push button inside `root`.
void enterPressesFocusedButton(QWidget* root);
