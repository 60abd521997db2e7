/*
 * Turns the steps of both sequences into text for the trace and the views, with the describe
 * functions wrapping the short names together with their numbers.
 */
#include "LoaderProtocol.h"

namespace loader {

const char* stepName(BootStep step) {
    switch (step) {
        case BootStep::WakeUp:
            return "wake-up";
        case BootStep::WakeReply:
            return "wake reply";
        case BootStep::Handshake:
            return "handshake";
        case BootStep::BootCode:
            return "boot code";
        case BootStep::WaitReady:
            return "wait for ready";
        case BootStep::Idle:
            // Leaves the switch for the return below, which also answers a value outside the
            // enumeration.
            break;
    }
    return "idle";
}

const char* stepName(PageStep step) {
    switch (step) {
        case PageStep::Select:
            return "header";
        case PageStep::HeaderAck:
            return "header acknowledge, data";
        case PageStep::PageAck:
            return "page acknowledge";
    }
    return "header";
}

QString describeBootStep(BootStep step) {
    if (step == BootStep::Idle) {
        return QStringLiteral("idle");
    }
    // The number is the enumerator's value, not its place in the sequence: WakeUp, the first step
    // performed, reads "boot step 5 (wake-up)".
    return QStringLiteral("boot step %1 (%2)")
        .arg(static_cast<int>(step))
        .arg(QLatin1String(stepName(step)));
}

QString describePageStep(int page, PageStep step) {
    return QStringLiteral("page %1, step %2 (%3)")
        .arg(page)
        .arg(static_cast<int>(step))
        .arg(QLatin1String(stepName(step)));
}

}  // namespace loader
