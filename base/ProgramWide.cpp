#include "base/ProgramWide.h"

#include "base/DialogRoles.h"
#include "base/NoStoredSettings.h"
#include "base/ProgramFont.h"
#include "base/QtTranslations.h"
#include "base/TextFieldMenu.h"

#include <QApplication>

void setUpProgramWide() {
    installQtTranslations();
    keepNoSettings();
    // A desktop's own dialog (a portal, GTK's) would record the chosen files
    // in its history and speak whatever language it likes.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication::setFont(programFont());
    installTextFieldMenus();
    installDialogRoles();
}
