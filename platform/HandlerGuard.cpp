/*
 * Turns a caught exception into text by rethrowing it, the standard way to see what an
 * exception_ptr holds, and hands that text to the reporter, or to stderr without one.
 */
#include "HandlerGuard.h"

#include <cstdio>

#include "platform/Terminal.h"

namespace platform {

QString errorText(std::exception_ptr p) {
    try {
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
        writeText(stderr, text + QStringLiteral(".\n"));
    }
}

}  // namespace platform
