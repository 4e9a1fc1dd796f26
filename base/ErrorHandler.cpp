#include "base/ErrorHandler.h"

#include "base/Messages.h"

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
