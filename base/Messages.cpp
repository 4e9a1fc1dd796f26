#include "base/Messages.h"

#include "outline/Cp1251.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>

QString applicationTitle() {
    return QStringLiteral("Пересмотр");
}

namespace {

void runBox(QMessageBox::Icon icon, const QString& text) {
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    // "OK" stands at the bottom centre.
    if (auto* buttons = box.findChild<QDialogButtonBox*>())
        buttons->setCenterButtons(true);
    box.exec();
}

}  // namespace

QString errorMessageText(const QString& failure) {
    if (failure.isEmpty())
        return failure;
    unsigned char last = '?';
    cp1251::fromUnicode(failure.back().unicode(), last);
    return last > '.' ? failure + QLatin1Char('.') : failure;
}

void showInformation(const QString& text) {
    runBox(QMessageBox::NoIcon, text);
}

void showError(const QString& failure) {
    runBox(QMessageBox::Critical, errorMessageText(failure));
}
