#pragma once

#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "Scheduler.h"

namespace platform {

// The one-shot callbacks of a scheduler, in time order: by due time, and those due at the
// same time in the order they were scheduled. The real and the virtual scheduler keep theirs
// in one; they differ only in when they take the callbacks due out and run them (the virtual
// one when the test advances its clock, the real one when its wake-up comes).
class CallbackQueue {
public:
    using Callback = Scheduler::Callback;
    using Handle = Scheduler::Handle;

    struct Due {
        TimeNs at;
        Callback callback;
    };

    // Queues cb, due delay after now (a negative delay counts as none); its handle, never 0.
    Handle schedule(TimeNs now, TimeNs delay, Callback cb);
    // Forgets a callback that has not been taken out yet; harmless for one that has.
    void cancel(Handle h);

    bool empty() const { return m_queue.empty(); }
    // When the first callback is due; -1 when none waits.
    TimeNs firstDue() const;
    // Takes the first callback out when it is due by until; nothing when none is.
    std::optional<Due> takeDue(TimeNs until);

private:
    using Key = std::pair<TimeNs, Handle>;  // due time, then the order they were scheduled in

    Handle m_next = 1;
    std::map<Key, Callback> m_queue;
    std::unordered_map<Handle, TimeNs> m_dueAt;
};

}  // namespace platform
