/*
 * Registers the compiled-in resources, then loads the icon from them.
 */
#include "help/AppIcon.h"

#include "help/ProgramResources.h"

QIcon applicationIcon() {
    loadProgramResources();
    return QIcon(QStringLiteral(":/taldrin.ico"));
}
