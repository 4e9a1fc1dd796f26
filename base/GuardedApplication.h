#pragma once
// QApplication whose event delivery is the last net for a failure that
// escaped a handler: it is shown like any other, and the program goes on.

#include <QApplication>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
