#pragma once

#include <QObject>

#include "CallbackQueue.h"
#include "Scheduler.h"
#include "WakeUpTimer.h"

namespace platform {

class Dialogs;

// Real time on the thread's event loop. An error that escapes a callback becomes the
// unhandled-error report of the dialogs given (when there are any).
//
// The callbacks wait in a queue in time order (CallbackQueue), and one wake-up is set for the
// first of them, as precise as the system gives it (WakeUpTimer). Precision counts:
// a step's next interval starts when it has run, so a wake-up that comes late delays every
// later step of the run by as much, and in a bench the steps of radios that fall due close
// together must each be woken at its own time rather than together, one radio waiting for
// the others.
class QtScheduler : public QObject, public Scheduler {
public:
    explicit QtScheduler(Dialogs* reporter = nullptr, QObject* parent = nullptr);

    TimeNs now() const override;
    Handle schedule(TimeNs delay, Callback cb) override;
    void cancel(Handle h) override;

    void setReporter(Dialogs* reporter) { m_reporter = reporter; }

private:
    // Runs every callback due by now, then sets the wake-up for the next.
    void runDue();
    // Sets the wake-up for the first callback, unless one is set that comes no later.
    void setWakeUp();

    CallbackQueue m_queue;
    TimeNs m_wakeUpAt = -1;  // the wake-up that is set; -1 for none
    int m_running = 0;       // runDue()s under way: the wake-up is set when one is done
    Dialogs* m_reporter;
    WakeUpTimer m_wakeUp;
};

}  // namespace platform
