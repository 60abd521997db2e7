#pragma once

#include <functional>

#include "CallbackQueue.h"
#include "Scheduler.h"

namespace platform {

class Dialogs;

// Virtual time for tests and benchmarks. Nothing happens until the test advances the clock;
// then the callbacks run in time order (ties in the order they were scheduled), each to
// completion, as a message loop would run them. An error escaping a callback becomes the
// unhandled-error report of the dialogs given, like the application object does it.
class VirtualScheduler : public Scheduler {
public:
    explicit VirtualScheduler(Dialogs* reporter = nullptr) : m_reporter(reporter) {}

    TimeNs now() const override { return m_now; }
    Handle schedule(TimeNs delay, Callback cb) override {
        return m_queue.schedule(m_now, delay, std::move(cb));
    }
    void cancel(Handle h) override { m_queue.cancel(h); }

    // Runs everything due up to now + milliseconds (or ns), then leaves the clock there.
    void advance(std::int64_t milliseconds) { advanceNs(ms(milliseconds)); }
    void advanceNs(TimeNs ns);
    // Advances step by step until pred() holds or limit has passed; true when it held.
    bool advanceUntil(const std::function<bool()>& pred, std::int64_t limitMs);
    // Runs callbacks that are due now (zero-delay posts) without moving the clock.
    void runDue() { advanceNs(0); }

    // Time of the next pending callback, or -1 when none is pending.
    TimeNs nextDue() const { return m_queue.firstDue(); }
    bool idle() const { return m_queue.empty(); }
    void setReporter(Dialogs* reporter) { m_reporter = reporter; }

private:
    TimeNs m_now = 0;
    CallbackQueue m_queue;
    Dialogs* m_reporter;
};

}  // namespace platform
