#pragma once

#include <QByteArray>
#include <QString>

#include <ostream>

/// The bytes of a compiled-in resource file, empty if it is missing.
QByteArray resourceBytes(const QString& path);

/// Little-endian integers inside a file's bytes.
quint16 le16(const QByteArray& bytes, int offset);
quint32 le32(const QByteArray& bytes, int offset);

/// Lets GoogleTest print a QString as text.
void PrintTo(const QString& text, std::ostream* out);
