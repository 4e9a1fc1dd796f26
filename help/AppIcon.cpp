#include "AppIcon.h"

#include "ProgramResources.h"

QIcon applicationIcon() {
    loadProgramResources();
    return QIcon(QStringLiteral(":/taldrin.ico"));
}
