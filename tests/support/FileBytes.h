#pragma once
// The bytes of a file as a test compares them.

#include <QByteArray>
#include <QFile>
#include <QString>

/// The whole file, or "<missing>" when it cannot be read.
inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
