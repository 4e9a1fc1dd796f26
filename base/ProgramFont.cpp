#include "base/ProgramFont.h"

#include "base/BundledFonts.h"

#include <QStringList>

namespace {

// A fresh font, not a copy of the application's present one (which is what
// QFont() gives, and may be a desktop theme's bold one).
QFont plainFont(const QStringList& families) {
    loadBundledFonts();
    QFont f(families.first(), -1, QFont::Normal, false);
    f.setFamilies(families);
    return f;
}

}  // namespace

QFont programFont() {
#ifdef Q_OS_WIN
    // Windows' "MS Sans Serif" is a bitmap face, and Wine's lacks glyphs such
    // as "№"; the program carries Liberation Sans (Arial's metrics, full
    // Cyrillic) and uses it first, as Linux does.
    QFont f = plainFont({QStringLiteral("Liberation Sans"), QStringLiteral("Microsoft Sans Serif"),
                         QStringLiteral("Arial")});
#else
    QFont f = plainFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                         QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                         QStringLiteral("DejaVu Sans")});
#endif
    f.setPixelSize(11);
    f.setStyleHint(QFont::SansSerif);
    // Every attribute is the program's: Qt fills those a font leaves open
    // from the font it replaces.
    f.setResolveMask(QFont::AllPropertiesResolved);
    return f;
}

QFont smallSerifFont() {
#ifdef Q_OS_WIN
    QFont f = plainFont({QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman")});
#else
    QFont f = plainFont({QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"),
                         QStringLiteral("Times New Roman"), QStringLiteral("DejaVu Serif")});
#endif
    f.setPixelSize(9);
    f.setStyleHint(QFont::Serif);
    return f;
}
