#pragma once

#include <cstdint>
#include <functional>

#include "Time.h"

namespace platform {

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

}  // namespace platform
