#include "tests/support/ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <gtest/gtest.h>

ModalBoxes::ModalBoxes() {
    connect(&timer_, &QTimer::timeout, this, &ModalBoxes::poll);
    timer_.start(5);
}

void ModalBoxes::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // As the user reads it: without the invisible breaks in long words.
    seen_.append({box->windowTitle(), QString(box->text()).remove(QChar(0x200B)), box->icon()});
    QPointer<QWidget> owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
    QList<QAbstractButton*> buttons = box->buttons();
    if (!buttons.isEmpty())
        buttons.first()->click();
    else
        box->close();
    // The window manager (or Windows) gives the activation back to the
    // window a box belongs to; the offscreen platform has none, so the test
    // does it in its place.
    if (owner && owner->isVisible() && QGuiApplication::platformName() == QLatin1String("offscreen"))
        owner->activateWindow();
}

SeenBox ModalBoxes::only() const {
    EXPECT_EQ(seen_.size(), 1);
    return seen_.isEmpty() ? SeenBox{} : seen_.first();
}
