// Settings that Qt keeps on the program's behalf (its file dialog's folders
// and history, under QtProject) are neither written nor read back.
#include "base/NoStoredSettings.h"

#include <QSettings>
#include <gtest/gtest.h>

TEST(NoStoredSettings, QtsOwnSettingsAreNeitherKeptNorRead) {
    keepNoSettings();
    {
        QSettings qt(QSettings::UserScope, QStringLiteral("QtProject"));
        qt.beginGroup(QStringLiteral("FileDialog"));
        qt.setValue(QStringLiteral("lastVisited"), QStringLiteral("file:///C:/Записи"));
        qt.sync();
        EXPECT_NE(qt.status(), QSettings::NoError) << "written to " << qt.fileName().toStdString();
    }
    QSettings again(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_FALSE(again.contains(QStringLiteral("FileDialog/lastVisited")));
}
