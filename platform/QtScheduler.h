#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <map>

#include "Scheduler.h"

class QTimer;

namespace platform {

class Dialogs;

// Real time: precise Qt timers on the thread's event loop. An error that escapes a
// callback becomes the unhandled-error report of the dialogs given (when there are any).
class QtScheduler : public QObject, public Scheduler {
public:
    explicit QtScheduler(Dialogs* reporter = nullptr, QObject* parent = nullptr);
    ~QtScheduler() override;

    TimeNs now() const override;
    Handle schedule(TimeNs delay, Callback cb) override;
    void cancel(Handle h) override;

    void setReporter(Dialogs* reporter) { m_reporter = reporter; }

private:
    QElapsedTimer m_clock;
    Handle m_next = 1;
    std::map<Handle, QPointer<QTimer>> m_timers;
    Dialogs* m_reporter;
};

}  // namespace platform
