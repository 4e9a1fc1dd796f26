#include "base/NoStoredSettings.h"

#include <QCoreApplication>
#include <QSettings>

void keepNoSettings() {
    // The store's folder lies below the program file, which is a file and
    // not a folder: QSettings can neither read there nor create the folder,
    // a lock or a temporary file, so not even an empty file appears. (On
    // Windows the native format is the registry, which has no path to move;
    // there the program opens none of Qt's dialogs that keep settings: its
    // file dialogs are the system's own.)
    const QString below = QCoreApplication::applicationFilePath() + QStringLiteral("/settings");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, below);
}
