/*
 * Turns a captured exception into an error box, either at once or queued to the event loop.
 */
#include "base/ErrorHandler.h"

#include "base/Messages.h"

#include <QCoreApplication>
#include <QString>
#include <stdexcept>

void reportFailure(std::exception_ptr failure) {
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Unknown failure");
    }
    showError(text);
}

void reportAfterwards(std::exception_ptr failure) {
    static bool waiting = false;
    // Without an application object there is nothing to queue the call on, so the failure is
    // dropped.
    if (waiting || !QCoreApplication::instance())
        return;
    waiting = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [failure] {
            // The destructor clears the flag when reportFailure() returns or throws, so later
            // failures can be shown.
            struct Done {
                ~Done() { waiting = false; }
            } done;
            reportFailure(failure);
        },
        Qt::QueuedConnection);
}
