#include "WakeUpTimer.h"

// clang-format off
#include <windows.h>
#include <timeapi.h>
// clang-format on

#include <QElapsedTimer>
#include <QTimer>
#include <QWinEventNotifier>
#include <algorithm>
#include <utility>

// Windows 10 from version 1803 has waitable timers that wait to the system's best precision
// whatever the system timer's period is; the MinGW headers do not name the flag yet.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace platform {

namespace {

// The wake-up where no waitable timer serves: a precise Qt timer, in whole milliseconds.
QTimer* qtWakeUp(QObject* owner, const std::function<void()>& onWakeUp) {
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, owner, [&onWakeUp] { onWakeUp(); });
    return timer;
}

}  // namespace

struct WakeUpTimer::System {
    QElapsedTimer clock;  // the performance counter
    HANDLE timer = nullptr;
    QWinEventNotifier* notifier = nullptr;
    bool periodHeld = false;    // the system timer at 1 ms, for as long as this timer lives
    QTimer* qtTimer = nullptr;  // where no waitable timer could be had
};

WakeUpTimer::WakeUpTimer(std::function<void()> onWakeUp)
    : m_onWakeUp(std::move(onWakeUp)), m_system(std::make_unique<System>()) {
    System& s = *m_system;
    s.clock.start();
    // The wake-up is a waitable timer, waited on by the event loop. An older Windows refuses
    // the high-resolution kind; its waitable timers wake at the system timer's ticks, 15.6 ms
    // apart unless a program asks for 1 ms, as this one then does while the timer lives.
    const DWORD access = TIMER_MODIFY_STATE | SYNCHRONIZE;
    s.timer =
        ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, access);
    if (!s.timer) {
        s.timer = ::CreateWaitableTimerExW(nullptr, nullptr, 0, access);
        s.periodHeld = s.timer && ::timeBeginPeriod(1) == TIMERR_NOERROR;
    }
    if (s.timer) {
        // A timer that is not manual-reset is reset by the wait it ends: one wake-up each time
        // it is set. The notifier waits again only once its handler has returned, and a
        // callback may open a message box whose loop must still be woken: the handler has it
        // wait again (disabled and enabled) before the callbacks run.
        s.notifier = new QWinEventNotifier(s.timer, this);
        connect(s.notifier, &QWinEventNotifier::activated, this, [this] {
            m_system->notifier->setEnabled(false);
            m_system->notifier->setEnabled(true);
            m_onWakeUp();
        });
        return;
    }
    s.qtTimer = qtWakeUp(this, m_onWakeUp);
}

WakeUpTimer::~WakeUpTimer() {
    System& s = *m_system;
    // The loop stops waiting on the timer before it is closed.
    delete s.notifier;
    if (s.timer) {
        ::CloseHandle(s.timer);
    }
    if (s.periodHeld) {
        ::timeEndPeriod(1);
    }
}

TimeNs WakeUpTimer::now() const {
    return m_system->clock.nsecsElapsed();
}

void WakeUpTimer::setAt(TimeNs at) {
    System& s = *m_system;
    const TimeNs from = now();
    const TimeNs wait = std::max<TimeNs>(0, at - from);
    if (s.timer) {
        // The due time as a wait from now, in the timer's units of 100 ns rounded up: a time
        // of day would follow the clock when it is set or synchronised, a wait follows the
        // system's own steady time, as the due time does. At least one unit, so that a due
        // time that has passed wakes the loop at once.
        const TimeNs units = std::max<TimeNs>(1, (wait + 99) / 100);
        LARGE_INTEGER due;
        due.QuadPart = -static_cast<LONGLONG>(units);
        if (::SetWaitableTimer(s.timer, &due, 0, nullptr, nullptr, FALSE)) {
            m_wakeUpAt = from + units * 100;
            return;
        }
        // A timer that cannot be set is given up for the Qt timer (this may be the notifier's
        // own handler: the notifier stops waiting now and goes later).
        s.notifier->setEnabled(false);
        s.notifier->deleteLater();
        s.notifier = nullptr;
        ::CloseHandle(s.timer);
        s.timer = nullptr;
        s.qtTimer = qtWakeUp(this, m_onWakeUp);
    }
    // Round up: a callback never runs before its time.
    const TimeNs waitMs = (wait + kNsPerMs - 1) / kNsPerMs;
    s.qtTimer->start(static_cast<int>(waitMs));
    m_wakeUpAt = from + waitMs * kNsPerMs;
}

}  // namespace platform
