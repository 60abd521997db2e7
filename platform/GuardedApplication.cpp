/*
 * Turns an exception thrown while an event is delivered into a report and counts the event as
 * handled.
 */
#include "GuardedApplication.h"

#include "HandlerGuard.h"

namespace platform {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report(m_reporter, std::current_exception());
        return true;
    }
}

}  // namespace platform
