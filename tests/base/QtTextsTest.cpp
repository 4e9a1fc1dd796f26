// Qt's own texts in Russian once start-up has loaded the system's Qt
// translations: the buttons Qt puts in its message boxes (the file dialog
// asks through them).
#include "base/ProgramWide.h"

#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(QtTexts, MessageBoxButtonsAreRussian) {
    setUpProgramWide();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Пересмотр"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel | QMessageBox::Ok);
    QStringList texts;
    for (const auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
        texts << box.button(button)->text().remove(QLatin1Char('&'));
    // Qt's Russian texts keep "OK" in Latin letters, as the program's own
    // boxes write it.
    EXPECT_EQ(texts.join(QLatin1Char(' ')).toStdString(), "Да Нет Отмена OK");
}

}  // namespace
