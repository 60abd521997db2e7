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
    const Handle h = m_queue.schedule(now(), delay, std::move(cb));
    // One that a callback schedules gets its wake-up when the callbacks due are done.
    if (m_running == 0) {
        setWakeUp();
    }
    return h;
}

void QtScheduler::cancel(Handle h) {
    // A wake-up set for it that finds nothing due sets the next one: no call for that here.
    m_queue.cancel(h);
}

void QtScheduler::runDue() {
    ++m_running;
    // Only what is due now: a callback scheduled by one of them, even with no delay, runs at
    // a later pass, once the loop has seen to what else came.
    const TimeNs until = now();
    while (std::optional<CallbackQueue::Due> due = m_queue.takeDue(until)) {
        guarded(m_reporter, due->callback);
    }
    --m_running;
    setWakeUp();
}

void QtScheduler::setWakeUp() {
    const TimeNs first = m_queue.firstDue();
    // A wake-up that comes no later than the first callback is due is kept: if it comes
    // early, it finds nothing due and sets the next.
    if (first < 0 || (m_wakeUpAt >= 0 && m_wakeUpAt <= first)) {
        return;
    }
    m_wakeUpAt = first;
    m_wakeUp.setAt(first);
}

}  // namespace platform
