#include "CallbackQueue.h"

namespace platform {

CallbackQueue::Handle CallbackQueue::schedule(TimeNs now, TimeNs delay, Callback cb) {
    const Handle h = m_next++;
    const TimeNs due = now + (delay > 0 ? delay : 0);
    m_queue.emplace(Key{due, h}, std::move(cb));
    m_dueAt.emplace(h, due);
    return h;
}

void CallbackQueue::cancel(Handle h) {
    const auto it = m_dueAt.find(h);
    if (it == m_dueAt.end()) {
        return;
    }
    m_queue.erase(Key{it->second, h});
    m_dueAt.erase(it);
}

TimeNs CallbackQueue::firstDue() const {
    return m_queue.empty() ? -1 : m_queue.begin()->first.first;
}

std::optional<CallbackQueue::Due> CallbackQueue::takeDue(TimeNs until) {
    if (m_queue.empty() || m_queue.begin()->first.first > until) {
        return std::nullopt;
    }
    auto node = m_queue.extract(m_queue.begin());
    m_dueAt.erase(node.key().second);
    return Due{node.key().first, std::move(node.mapped())};
}

}  // namespace platform
