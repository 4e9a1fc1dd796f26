#include "base/ProgramWide.h"

#include "base/DialogRoles.h"
#include "base/NoStoredSettings.h"
#include "base/ProgramEvents.h"
#include "base/ProgramFont.h"
#include "base/QtTranslations.h"

#include <QApplication>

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
    // Placing a window asks for its native window before it is shown, and
    // Qt would then make every control of the window's parent native too:
    // each a surface of its own on Wayland, which compositors draw apart
    // (sway stopped repainting the main window, GNOME framed it twice).
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QApplication::setFont(programFont());
    installDialogRoles();
    routeProgramEvents();
}
