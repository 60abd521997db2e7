#include "VirtualScheduler.h"

#include "HandlerGuard.h"

namespace platform {

void VirtualScheduler::advanceNs(TimeNs ns) {
    const TimeNs target = m_now + (ns > 0 ? ns : 0);
    // A callback scheduled by one of them runs in the same advance when it is due by target.
    while (std::optional<CallbackQueue::Due> due = m_queue.takeDue(target)) {
        m_now = due->at;
        guarded(m_reporter, due->callback);
    }
    m_now = target;
}

bool VirtualScheduler::advanceUntil(const std::function<bool()>& pred, std::int64_t limitMs) {
    const TimeNs limit = m_now + ms(limitMs);
    while (!pred()) {
        if (m_queue.empty() || m_queue.firstDue() > limit) {
            m_now = limit;
            return pred();
        }
        advanceNs(m_queue.firstDue() - m_now);
    }
    return true;
}

}  // namespace platform
