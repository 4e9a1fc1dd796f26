#pragma once
// Tells screen readers that a state of an accessible object changed.
//
// Qt passes a state change on to the platform only for a few states:
// its AT-SPI bridge (Linux) forwards "checked", "active", "enabled" and
// "focused", not "expandable", "expanded" or "collapsed", so a tree item opened or closed
// by the keyboard would be silent there. The AT-SPI event for those is sent
// here on the bridge's own bus connection, for the object path the bridge
// gives the object; on other platforms Qt's event is all there is.

#include <QAccessible>

/// Posts Qt's state-change event for `changed` on `object`, and, where Qt's
/// bridge drops it (AT-SPI: expandable, expanded, collapsed), the platform's
/// own event, carrying the object's state as it is now.
void announceStateChange(QAccessibleInterface* object, QAccessible::State changed);
