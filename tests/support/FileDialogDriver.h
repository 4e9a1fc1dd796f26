#pragma once
// Works in a file dialog the way a user does while the code that opened it
// waits for its answer.

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

/// Once a file dialog is open, hands it to `user`; a dialog the user leaves
/// open is cancelled. Call right before the command that opens it.
inline void whenFileDialogOpens(std::function<void(QFileDialog&)> user) {
    QTimer::singleShot(0, [user = std::move(user)] {
        QFileDialog* dialog = nullptr;
        const bool open = QTest::qWaitFor([&] {
            dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible() && QTest::qWaitForWindowExposed(dialog);
        });
        if (!open) {
            ADD_FAILURE() << "no file dialog opened";
            return;
        }
        user(*dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}
