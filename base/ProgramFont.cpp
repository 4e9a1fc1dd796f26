#include "base/ProgramFont.h"

#include <QStringList>

namespace {

// A fresh font, not a copy of the application's present one (which is what
// QFont() gives, and may be a desktop theme's bold one).
QFont plainFont(const QString& family) {
    return QFont(family, -1, QFont::Normal, false);
}

}  // namespace

QFont programFont() {
    QFont f = plainFont(QStringLiteral("MS Sans Serif"));
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(11);
    f.setStyleHint(QFont::SansSerif);
    // Every attribute is the program's: Qt fills those a font leaves open
    // from the font it replaces.
    f.setResolveMask(QFont::AllPropertiesResolved);
    return f;
}

QFont smallSerifFont() {
    QFont f = plainFont(QStringLiteral("MS Serif"));
    f.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"),
                   QStringLiteral("Times New Roman"), QStringLiteral("DejaVu Serif")});
    f.setPixelSize(9);
    f.setStyleHint(QFont::Serif);
    return f;
}
