#include "base/WindowFont.h"

#include "base/ProgramFont.h"

#include <QWidget>

void holdProgramFont(QWidget* window) {
    QFont font = programFont();
    // Weight, slant, spacing... are fixed too, not inherited from a theme.
    font.setResolveMask(QFont::AllPropertiesResolved);
    window->setFont(font);
}
