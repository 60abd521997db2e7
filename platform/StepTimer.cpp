#include "StepTimer.h"

namespace platform {

StepTimer::StepTimer(Scheduler& scheduler, int intervalMs, bool enabled, Handler onTick)
    : m_scheduler(scheduler), m_intervalMs(intervalMs), m_onTick(std::move(onTick)) {
    setEnabled(enabled);
}

StepTimer::~StepTimer() {
    if (m_pending) {
        m_scheduler.cancel(m_pending);
    }
}

void StepTimer::arm() {
    if (m_pending) {
        m_scheduler.cancel(m_pending);
        m_pending = 0;
    }
    if (!m_enabled || m_intervalMs <= 0) {
        // A timer with interval 0 never ticks.
        return;
    }
    m_pending = m_scheduler.schedule(ms(m_intervalMs), [this] { fire(); });
}

void StepTimer::fire() {
    m_pending = 0;
    // The next period starts now; a handler that disables or changes the timer replaces it.
    arm();
    if (m_onTick) {
        m_onTick();
    }
}

void StepTimer::setEnabled(bool on) {
    if (on == m_enabled) {
        return;
    }
    m_enabled = on;
    arm();
}

void StepTimer::setInterval(int ms) {
    if (ms == m_intervalMs) {
        return;
    }
    m_intervalMs = ms;
    if (m_enabled) {
        arm();
    }
}

void StepTimer::restart(int intervalMs) {
    m_intervalMs = intervalMs;
    m_enabled = true;
    arm();
}

}  // namespace platform
