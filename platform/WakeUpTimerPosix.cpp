#include "WakeUpTimer.h"

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <utility>

namespace platform {

namespace {

TimeNs monotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<TimeNs>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

struct WakeUpTimer::System {
    TimeNs clockBase = 0;  // the monotonic clock at this timer's zero
    int timerFd = -1;
    QSocketNotifier* notifier = nullptr;
    QTimer* timer = nullptr;  // the wake-up when no timer descriptor can be had
};

WakeUpTimer::WakeUpTimer(std::function<void()> onWakeUp)
    : m_onWakeUp(std::move(onWakeUp)), m_system(std::make_unique<System>()) {
    System& s = *m_system;
    s.clockBase = monotonicNs();
    s.timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (s.timerFd >= 0) {
        s.notifier = new QSocketNotifier(s.timerFd, QSocketNotifier::Read, this);
        connect(s.notifier, &QSocketNotifier::activated, this, [this] {
            std::uint64_t expirations = 0;
            while (::read(m_system->timerFd, &expirations, sizeof expirations) < 0 &&
                   errno == EINTR) {
            }
            m_onWakeUp();
        });
    }
    // Every step of an exchange waits for its wake-up; the kernel's default timer slack
    // (50 us) would make each of them later still, and a run has thousands of steps. The
    // slack is the calling thread's: a scheduler is made on the thread whose loop it uses.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    if (s.notifier) {
        return;
    }
    s.timer = new QTimer(this);
    s.timer->setSingleShot(true);
    s.timer->setTimerType(Qt::PreciseTimer);
    connect(s.timer, &QTimer::timeout, this, [this] { m_onWakeUp(); });
}

WakeUpTimer::~WakeUpTimer() {
    if (m_system->timerFd >= 0) {
        delete m_system->notifier;
        ::close(m_system->timerFd);
    }
}

TimeNs WakeUpTimer::now() const {
    return monotonicNs() - m_system->clockBase;
}

void WakeUpTimer::setAt(TimeNs at) {
    const System& s = *m_system;
    if (s.notifier) {
        // Absolute on the monotonic clock: a due time that has passed wakes the loop at once.
        const TimeNs when = std::max<TimeNs>(s.clockBase + at, 1);
        itimerspec wakeUp{};
        wakeUp.it_value.tv_sec = static_cast<time_t>(when / 1'000'000'000);
        wakeUp.it_value.tv_nsec = static_cast<long>(when % 1'000'000'000);
        ::timerfd_settime(s.timerFd, TFD_TIMER_ABSTIME, &wakeUp, nullptr);
        m_wakeUpAt = when - s.clockBase;
        return;
    }
    // Round up: a callback never runs before its time.
    const TimeNs from = now();
    const TimeNs wait = std::max<TimeNs>(0, at - from);
    const TimeNs waitMs = (wait + kNsPerMs - 1) / kNsPerMs;
    s.timer->start(static_cast<int>(waitMs));
    m_wakeUpAt = from + waitMs * kNsPerMs;
}

}  // namespace platform
