#include "QtScheduler.h"

#include <QAbstractEventDispatcher>
#include <QTimer>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdint>
#include <ctime>
#endif

#include "HandlerGuard.h"

namespace platform {

#ifdef Q_OS_LINUX
namespace {

TimeNs monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<TimeNs>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace
#endif

QtScheduler::QtScheduler(Dialogs* reporter, QObject* parent)
    : QObject(parent), m_reporter(reporter) {
    // A callback that opens a message box runs a loop of its own until the box is closed; the
    // callbacks it scheduled before get their wake-up before that loop sleeps.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance()) {
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [this] { setWakeUp(); });
    }
#ifdef Q_OS_LINUX
    m_clockBase = monotonicNs();
    m_timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        m_notifier = new QSocketNotifier(m_timerFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            while (::read(m_timerFd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
            }
            m_wakeUpAt = -1;
            runDue();
        });
    }
    // Every step of an exchange waits for its wake-up; the kernel's default timer slack
    // (50 us) would make each of them later still, and a run has thousands of steps. The
    // slack is the calling thread's: a scheduler is made on the thread whose loop it uses.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (m_notifier) {
        return;
    }
#else
    m_clock.start();
#endif
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_wakeUpAt = -1;
        runDue();
    });
}

QtScheduler::~QtScheduler() {
#ifdef Q_OS_LINUX
    if (m_timerFd >= 0) {
        delete m_notifier;
        ::close(m_timerFd);
    }
#endif
}

TimeNs QtScheduler::now() const {
#ifdef Q_OS_LINUX
    return monotonicNs() - m_clockBase;
#else
    return m_clock.nsecsElapsed();
#endif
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
#ifdef Q_OS_LINUX
    if (m_notifier) {
        // Absolute on the monotonic clock: a due time that has passed wakes the loop at once.
        const TimeNs at = std::max<TimeNs>(m_clockBase + first, 1);
        itimerspec wakeUp{};
        wakeUp.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
        wakeUp.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
        ::timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &wakeUp, nullptr);
        return;
    }
#endif
    // Round up: a callback never runs before its time.
    const TimeNs wait = std::max<TimeNs>(0, first - now());
    m_timer->start(static_cast<int>((wait + kNsPerMs - 1) / kNsPerMs));
}

}  // namespace platform
