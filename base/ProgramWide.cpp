#include "base/ProgramWide.h"

#include "base/DialogRoles.h"
#include "base/NoStoredSettings.h"
#include "base/ProgramFont.h"
#include "base/QtTranslations.h"
#include "base/TextFieldMenu.h"
#include "base/TypeAhead.h"

#include <QApplication>
#include <QPointer>

void setUpProgramWide() {
    installQtTranslations();
    keepNoSettings();
#ifndef Q_OS_WIN
    // A desktop's own dialog (a portal, GTK's) would record the chosen files
    // in its history and speak whatever language it likes. On Windows the
    // file dialogs are the system's own.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
#else
    // Qt's Windows style draws light native faces whatever the palette, so
    // a dark one writes white on light grey; Fusion follows the palette, and
    // it is the style the windows' fixed layouts are measured with.
    QApplication::setStyle(QStringLiteral("Fusion"));
#endif
    QApplication::setFont(programFont());
    // A platform theme (qt6ct, the KDE integration) sets its own application
    // font, at start and whenever the desktop's font setting changes; the
    // program's windows are laid out for the program's font and keep it.
    static QPointer<QObject> guard;  // gone with the application
    if (!guard) {
        guard = new QObject(qApp);
        QObject::connect(qApp, &QGuiApplication::fontChanged, guard, [](const QFont& font) {
            if (font != programFont())
                QApplication::setFont(programFont());
        });
    }
    installTextFieldMenus();
    installDialogRoles();
    sendTypedKeysToModalWindows();
}
