#include "WakeUpTimer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace platform {

struct WakeUpTimer::System {
    QElapsedTimer clock;
    QTimer* timer = nullptr;
};

WakeUpTimer::WakeUpTimer(std::function<void()> onWakeUp)
    : m_onWakeUp(std::move(onWakeUp)), m_system(std::make_unique<System>()) {
    System& s = *m_system;
    s.clock.start();
    s.timer = new QTimer(this);
    s.timer->setSingleShot(true);
    s.timer->setTimerType(Qt::PreciseTimer);
    connect(s.timer, &QTimer::timeout, this, [this] { m_onWakeUp(); });
}

WakeUpTimer::~WakeUpTimer() = default;

TimeNs WakeUpTimer::now() const {
    return m_system->clock.nsecsElapsed();
}

void WakeUpTimer::setAt(TimeNs at) {
    // Round up: a callback never runs before its time.
    const TimeNs wait = std::max<TimeNs>(0, at - now());
    m_system->timer->start(static_cast<int>((wait + kNsPerMs - 1) / kNsPerMs));
}

}  // namespace platform
