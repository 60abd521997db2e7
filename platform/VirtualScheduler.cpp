/*
 * Keeps pending callbacks in two maps that must change together: m_queue, ordered by due time and
 * then handle, and m_due, from which cancel rebuilds the queue key. Time moves only in the advance
 * methods, which jump from one due callback to the next.
 */
#include "VirtualScheduler.h"

#include "HandlerGuard.h"

namespace platform {

Scheduler::Handle VirtualScheduler::schedule(TimeNs delay, Callback cb) {
    const Handle h = m_next++;
    // A negative delay counts as zero, so nothing is queued in the past.
    const TimeNs at = m_now + (delay > 0 ? delay : 0);
    m_queue.emplace(Key{at, h}, std::move(cb));
    m_due.emplace(h, at);
    return h;
}

void VirtualScheduler::cancel(Handle h) {
    auto it = m_due.find(h);
    if (it == m_due.end()) {
        return;
    }
    m_queue.erase(Key{it->second, h});
    m_due.erase(it);
}

void VirtualScheduler::advanceNs(TimeNs ns) {
    const TimeNs target = m_now + (ns > 0 ? ns : 0);
    while (!m_queue.empty() && m_queue.begin()->first.first <= target) {
        auto it = m_queue.begin();
        const Key key = it->first;
        Callback cb = std::move(it->second);
        // Removed before it runs, so a callback may cancel itself or schedule more; new ones due
        // by target run in this same loop.
        m_queue.erase(it);
        m_due.erase(key.second);
        m_now = key.first;
        guarded(m_reporter, cb);
    }
    m_now = target;
}

bool VirtualScheduler::advanceUntil(const std::function<bool()>& pred, std::int64_t limitMs) {
    const TimeNs limit = m_now + ms(limitMs);
    while (!pred()) {
        if (m_queue.empty() || m_queue.begin()->first.first > limit) {
            // With a callback due at 5 ms and a limit of 3 ms, the clock stops at 3 and pred,
            // which may read it, is asked once more.
            m_now = limit;
            return pred();
        }
        advanceNs(m_queue.begin()->first.first - m_now);
    }
    return true;
}

TimeNs VirtualScheduler::nextDue() const {
    return m_queue.empty() ? -1 : m_queue.begin()->first.first;
}

}  // namespace platform
