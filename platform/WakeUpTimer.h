#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "Time.h"

namespace platform {

// The real scheduler's clock and its one wake-up, as precise as the system gives them: on
// Linux the monotonic clock and a timer descriptor on it, to the nanosecond (with the thread's
// timer slack at 1 us); on Windows the performance counter and a waitable timer, of the high
// resolution kind where Windows has it, else with the system timer at 1 ms while it lives
// (a precise Qt timer, in whole milliseconds, where no waitable timer can be had). The
// wake-up comes through the thread's event loop, never before the time it was set to, and
// calls the handler given.
class WakeUpTimer : public QObject {
public:
    explicit WakeUpTimer(std::function<void()> onWakeUp);
    ~WakeUpTimer() override;
    WakeUpTimer(const WakeUpTimer&) = delete;
    WakeUpTimer& operator=(const WakeUpTimer&) = delete;

    // The time since this timer was made.
    TimeNs now() const;
    // Wakes the loop at `at` on now()'s clock, at once when that has passed; it replaces the
    // wake-up that was set.
    void setAt(TimeNs at);
    // The time on now()'s clock that the last setAt() set the system's wake-up to, as finely
    // as the system takes it: `at` itself on a timer descriptor, `at` to the waitable timer's
    // unit of 100 ns, `at` to the next whole millisecond on a Qt timer; -1 before any.
    TimeNs wakeUpAt() const { return m_wakeUpAt; }

private:
    struct System;

    std::function<void()> m_onWakeUp;
    std::unique_ptr<System> m_system;
    TimeNs m_wakeUpAt = -1;
};

}  // namespace platform
