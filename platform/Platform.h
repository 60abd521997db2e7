#pragma once

#include "Dialogs.h"
#include "Scheduler.h"

namespace platform {

// What the windows need from the platform, handed to them explicitly: main() builds it from
// real parts, a test fixture from a VirtualScheduler and RecordingDialogs.
struct Platform {
    Scheduler& scheduler;
    Dialogs& dialogs;
};

}  // namespace platform
