/*
 * Turns a caught exception into text and passes it to the dialogs or to stderr.
 */
#include "HandlerGuard.h"

#include <cstdio>

namespace platform {

QString errorText(std::exception_ptr p) {
    try {
        // Rethrowing gives access to the error's type; p must hold an exception.
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void report(Dialogs* reporter, std::exception_ptr p) {
    const QString text = errorText(p);
    if (reporter) {
        reporter->reportError(text);
    } else {
        std::fprintf(stderr, "%s.\n", text.toLocal8Bit().constData());
    }
}

}  // namespace platform
