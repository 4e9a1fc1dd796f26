#include "base/ProgramFont.h"

#include <QStringList>

QFont programFont() {
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                   QStringLiteral("DejaVu Sans")});
    f.setPixelSize(11);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

QFont smallSerifFont() {
    QFont f;
    f.setFamilies({QStringLiteral("MS Serif"), QStringLiteral("Liberation Serif"),
                   QStringLiteral("Times New Roman"), QStringLiteral("DejaVu Serif")});
    f.setPixelSize(9);
    f.setStyleHint(QFont::Serif);
    return f;
}
