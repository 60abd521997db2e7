#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>

#include "Time.h"

class QTimer;

namespace platform {

class Dialogs;

// The message loop's notion of time: a clock and one-shot callbacks. Every timer of the
// windows and every simulated line delay runs on it, so the same window code runs on real
// time (QtScheduler) or on virtual time (VirtualScheduler).
class Scheduler {
public:
    using Callback = std::function<void()>;
    using Handle = std::uint64_t;  // 0 never names a callback

    virtual ~Scheduler() = default;

    virtual TimeNs now() const = 0;
    // Runs cb once, no earlier than delay from now. A callback is never run from inside
    // the call that schedules it.
    virtual Handle schedule(TimeNs delay, Callback cb) = 0;
    // Forgets a callback that has not run yet; harmless for one that has.
    virtual void cancel(Handle h) = 0;
};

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
