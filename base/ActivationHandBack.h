#pragma once
// When the active window of the program is hidden, another visible window of
// the program becomes active: the one that was active most recently. Window
// managers differ here; some leave no window of the program active.

class QWidget;

/// Takes `window` into the rule: it is remembered when it becomes active and
/// hands the activation on when it is hidden while active.
void handActivationOnWhenHidden(QWidget* window);
