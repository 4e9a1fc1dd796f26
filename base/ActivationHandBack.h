#pragma once
// Which window of the program the user works in. When the active window of
// the program is hidden, another visible window of the program becomes
// active: the one that was active most recently. Window managers differ
// here; some leave no window of the program active. Modal boxes and dialogs
// give the activation back the same way when they close.

#include <QList>

class QEvent;
class QObject;
class QWidget;

/// Takes `window` into the rule: it hands the activation on when it is
/// hidden while active.
void handActivationOnWhenHidden(QWidget* window);

/// The program's ordinary (not modal) windows in the order they were last
/// active, the most recent first; those since destroyed are left out.
QList<QWidget*> windowsByRecentActivation();

/// The most recently active ordinary window that is visible and not
/// minimised, or nullptr.
QWidget* windowWorkedInLast();

/// Makes `window` active again once a modal box or dialog that was opened
/// over it has closed, when it is still there to work in.
void giveActivationBackTo(QWidget* window);

/// The rule, for the program's event filter: sees activations and hidings.
void activationEvent(QObject* watched, QEvent* event);
