#include "base/Messages.h"

#include "base/ActivationHandBack.h"
#include "base/WindowPlacement.h"
#include "outline/Cp1251.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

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

    // The box is centred by its outer size on the monitor of the window the
    // user works in, and gives the activation back to that window when it
    // goes (also where a file dialog was closed just before).
    QPointer<QWidget> before = windowWorkedInLast();
    if (!before)
        before = QApplication::activeWindow();
    const QScreen* screen = before ? monitorOf(before) : QGuiApplication::primaryScreen();
    QTimer::singleShot(0, &box, [&box, area = screen->geometry()] {
        placeOuterAt(&box, [area](QSize outer) { return centredTopLeft(area, outer); });
    });
    box.exec();
    giveActivationBackTo(before);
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
