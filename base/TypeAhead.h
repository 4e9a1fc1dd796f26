#pragma once
// Keys typed at once after a window appears belong to that window. Until the
// window manager has made it the active window, the keyboard still goes to
// the window that was active before (or, under a modal box, to a window the
// box blocks, where Qt drops them unseen: on X11 they are taken from the
// server's events first); those keys are passed on to the new window's
// focused control, in the order typed. For a window just shown the rule
// ends as soon as any window of the program becomes active (the user types
// where the manager put the keyboard), at a click, and two seconds after the
// window appeared.

class QEvent;
class QObject;
class QWidget;

/// The keys typed from now on reach `window` until a window of the program
/// becomes active, `window` is hidden, the user clicks, or two seconds pass.
void sendTypedKeysTo(QWidget* window);

/// The same for a window the activation goes back to, after a box or
/// dialog over it or a window over it goes: managers often make another
/// window of the program active for a moment on the way, so only the
/// window's own activation (a click, its hiding, two seconds) ends the rule.
void giveTypedKeysBackTo(QWidget* window);

/// The rule, for the program's event filter: sees keys, shows, hidings,
/// activations and clicks; true when a key was passed on (and goes no
/// further). Every modal box and dialog of the program takes the rule as
/// it appears.
bool typeAheadEvent(QObject* watched, QEvent* event);
