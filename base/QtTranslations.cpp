/*
 * Makes Russian the default locale and installs one translator, owned by the application.
 */
#include "base/QtTranslations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

bool installQtTranslations() {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    static QPointer<QTranslator> installed;  // owned by the application
    // A failed load leaves this null, so a later call tries again; the locale is set either way.
    if (installed)
        return true;
    auto* translator = new QTranslator(qApp);
    if (!translator->load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    installed = translator;
    return QCoreApplication::installTranslator(translator);
}
