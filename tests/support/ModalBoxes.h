#pragma once
// Answers the program's message boxes during a widget test: every box that
// opens while a catcher lives is recorded and dismissed with its "OK".

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
};

class ModalBoxes : public QObject {
public:
    ModalBoxes();
    const QList<SeenBox>& seen() const { return seen_; }
    /// The one box seen so far; fails the test if there is not exactly one.
    SeenBox only() const;

private:
    void poll();
    QTimer timer_;
    QList<SeenBox> seen_;
};
