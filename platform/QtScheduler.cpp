#include "QtScheduler.h"

#include <QTimer>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

#include "HandlerGuard.h"

namespace platform {

QtScheduler::QtScheduler(Dialogs* reporter, QObject* parent)
    : QObject(parent), m_reporter(reporter) {
    m_clock.start();
#ifdef Q_OS_LINUX
    // Every step of an exchange waits for its timer; the kernel's default timer slack
    // (50 us) would make each of them later still, and a run has thousands of steps.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

QtScheduler::~QtScheduler() {
    for (auto& [h, timer] : m_timers) {
        if (timer) {
            timer->stop();
            delete timer;
        }
    }
}

TimeNs QtScheduler::now() const {
    return m_clock.nsecsElapsed();
}

Scheduler::Handle QtScheduler::schedule(TimeNs delay, Callback cb) {
    const Handle h = m_next++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // Round up: a callback never runs before its time.
    const TimeNs ms = delay <= 0 ? 0 : (delay + kNsPerMs - 1) / kNsPerMs;
    timer->setInterval(static_cast<int>(ms));
    connect(timer, &QTimer::timeout, this, [this, h, cb = std::move(cb)]() {
        auto it = m_timers.find(h);
        if (it == m_timers.end()) {
            return;
        }
        QTimer* t = it->second;
        m_timers.erase(it);
        if (t) {
            t->deleteLater();
        }
        guarded(m_reporter, cb);
    });
    m_timers.emplace(h, timer);
    timer->start();
    return h;
}

void QtScheduler::cancel(Handle h) {
    auto it = m_timers.find(h);
    if (it == m_timers.end()) {
        return;
    }
    if (QTimer* t = it->second) {
        t->stop();
        t->deleteLater();
    }
    m_timers.erase(it);
}

}  // namespace platform
