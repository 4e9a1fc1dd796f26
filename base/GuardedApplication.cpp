/*
 * Catches whatever an event handler throws, reports it and returns false, so it does not unwind
 * into Qt's event loop.
 */
#include "base/GuardedApplication.h"

#include "base/ErrorHandler.h"

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportFailure(std::current_exception());
        return false;
    }
}
