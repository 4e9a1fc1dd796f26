#pragma once
// Keys as a user presses them, sent to whatever has the keyboard focus.

#include <QApplication>
#include <QString>
#include <QTest>

namespace input {

inline QWidget* focus() {
    return QApplication::focusWidget();
}

inline void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(focus(), Qt::Key(key), mods);
}

/// Types text as key presses that carry it (Qt Test's keyClicks knows only
/// ASCII). A surrogate pair is one key press.
inline void type(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

inline void type(const QString& text) {
    type(focus(), text);
}

/// Waits until `window` is the active window (the offscreen platform
/// activates asynchronously).
inline bool waitActive(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

}  // namespace input
