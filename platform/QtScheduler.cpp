#include "QtScheduler.h"

#include <QAbstractEventDispatcher>

#include "HandlerGuard.h"

namespace platform {

QtScheduler::QtScheduler(Dialogs* reporter, QObject* parent)
    : QObject(parent), m_reporter(reporter), m_wakeUp([this] {
          m_wakeUpAt = -1;
          runDue();
      }) {
    // A callback that opens a message box runs a loop of its own until the box is closed; the
    // callbacks it scheduled before get their wake-up before that loop sleeps.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] { setWakeUp(); });
    }
}

TimeNs QtScheduler::now() const {
    return m_wakeUp.now();
}

Scheduler::Handle QtScheduler::schedule(TimeNs delay, Callback cb) {
    const Handle h = m_next++;
    const TimeNs due = now() + (delay < 0 ? 0 : delay);
    m_queue.emplace(Key{due, h}, std::move(cb));
    m_dueAt.emplace(h, due);
    // One that a callback schedules gets its wake-up when the callbacks due are done.
    if (m_running == 0) {
        setWakeUp();
    }
    return h;
}

void QtScheduler::cancel(Handle h) {
    const auto it = m_dueAt.find(h);
    if (it == m_dueAt.end()) {
        return;
    }
    m_queue.erase(Key{it->second, h});
    m_dueAt.erase(it);
    // A wake-up set for it that finds nothing due sets the next one: no call for that here.
}

void QtScheduler::runDue() {
    ++m_running;
    // Only what is due now: a callback scheduled by one of them, even with no delay, runs at
    // a later pass, once the loop has seen to what else came.
    const TimeNs until = now();
    while (!m_queue.empty() && m_queue.begin()->first.first <= until) {
        auto node = m_queue.extract(m_queue.begin());
        m_dueAt.erase(node.key().second);
        guarded(m_reporter, node.mapped());
    }
    --m_running;
    setWakeUp();
}

void QtScheduler::setWakeUp() {
    const TimeNs first = m_queue.empty() ? -1 : m_queue.begin()->first.first;
    // A wake-up that comes no later than the first callback is due is kept: if it comes
    // early, it finds nothing due and sets the next.
    if (first < 0 || (m_wakeUpAt >= 0 && m_wakeUpAt <= first)) {
        return;
    }
    m_wakeUpAt = first;
    m_wakeUp.setAt(first);
}

}  // namespace platform
