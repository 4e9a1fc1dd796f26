#include "help/PracticeText.h"

#include "help/ProgramResources.h"

#include <QFile>

QStringList practiceTextLines() {
    loadProgramResources();
    QFile file(QStringLiteral(":/help_practice.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // Every line of the file ends with a line feed, the last one included.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}
