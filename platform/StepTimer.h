#pragma once

#include <functional>

#include "Scheduler.h"

namespace platform {

// The windows' timer: an interval in milliseconds, an enabled flag and a tick handler.
//  - Enabling an enabled timer, or setting the interval it already has, does not restart
//    its running period.
//  - Setting a new interval on an enabled timer starts a full new period with it; on a
//    disabled timer it is only recorded for the next enabling.
//  - Enabling a disabled timer starts a full period, so a tick handler that disables its
//    timer first and re-enables it at the end gets one full interval before the next tick.
//  - Restarting starts a full period of the interval given, whatever the timer was doing: it
//    is disabling, setting the interval and enabling in one.
// The timer keeps ticking every interval while enabled.
class StepTimer {
public:
    using Handler = std::function<void()>;

    StepTimer(Scheduler& scheduler, int intervalMs, bool enabled, Handler onTick = {});
    ~StepTimer();
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

    void setOnTick(Handler onTick) { m_onTick = std::move(onTick); }

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    int interval() const { return m_intervalMs; }
    void setInterval(int ms);
    void restart(int intervalMs);

private:
    void arm();
    void fire();

    Scheduler& m_scheduler;
    int m_intervalMs;
    bool m_enabled = false;
    Handler m_onTick;
    Scheduler::Handle m_pending = 0;
};

}  // namespace platform
