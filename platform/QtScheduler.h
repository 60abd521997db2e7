#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <map>
#include <unordered_map>
#include <utility>

#include "Scheduler.h"

class QSocketNotifier;
class QTimer;

namespace platform {

class Dialogs;

// Real time on the thread's event loop. An error that escapes a callback becomes the
// unhandled-error report of the dialogs given (when there are any).
//
// The callbacks wait in a queue of this object's own, in time order, and one wake-up is set
// for the first of them: on Linux a timer descriptor, to the nanosecond, elsewhere (or when no
// descriptor can be had) a precise Qt timer. A Qt timer waits in whole milliseconds, rounded
// up from when the loop next sleeps: a 10 ms step came 0.5 to 0.9 ms late, and in a bench the
// steps of every radio that fell due within the same millisecond were woken together and ran
// one after another, each radio waiting for the others; as a step's next interval starts when
// it has run, a run's thousands of steps added every wait up.
class QtScheduler : public QObject, public Scheduler {
public:
    explicit QtScheduler(Dialogs* reporter = nullptr, QObject* parent = nullptr);
    ~QtScheduler() override;

    TimeNs now() const override;
    Handle schedule(TimeNs delay, Callback cb) override;
    void cancel(Handle h) override;

    void setReporter(Dialogs* reporter) { m_reporter = reporter; }

private:
    using Key = std::pair<TimeNs, Handle>;  // due time, then the order they were scheduled in

    // Runs every callback due by now, then sets the wake-up for the next.
    void runDue();
    // Sets the wake-up for the first callback, unless one is set that comes no later.
    void setWakeUp();

    Handle m_next = 1;
    std::map<Key, Callback> m_queue;
    std::unordered_map<Handle, TimeNs> m_dueAt;
    TimeNs m_wakeUpAt = -1;  // the wake-up that is set; -1 for none
    int m_running = 0;       // runDue()s under way: the wake-up is set when one is done
    Dialogs* m_reporter;
#ifdef Q_OS_LINUX
    TimeNs m_clockBase = 0;  // the system's monotonic clock at this scheduler's zero
    int m_timerFd = -1;
    QSocketNotifier* m_notifier = nullptr;
#else
    QElapsedTimer m_clock;
#endif
    QTimer* m_timer = nullptr;  // the wake-up where there is no timer descriptor
};

}  // namespace platform
