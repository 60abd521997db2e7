#include "HandlerGuard.h"

#include <cstdio>

namespace platform {

QString ErrorText(std::exception_ptr p) {
    try {
        std::rethrow_exception(p);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void Report(Dialogs* reporter, std::exception_ptr p) {
    const QString text = ErrorText(p);
    if (reporter) {
        reporter->ReportError(text);
    } else {
        std::fprintf(stderr, "%s.\n", text.toLocal8Bit().constData());
    }
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Report(m_reporter, std::current_exception());
        return true;
    }
}

}  // namespace platform
