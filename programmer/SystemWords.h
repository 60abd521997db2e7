#pragma once

#include <QString>

namespace programmer {

// RADLOAD's words for the things of the system it runs on, where its texts name them: the
// devices a port can be, and what stops a run from outside. A source for each system.
struct SystemWords {
    // The --port option of --help, its lines each ending in a new line.
    static const char* portOption();
    // The end of --help's exit statuses, from the wrong command line on.
    static const char* exitStatusEnd();
    // The --record option of --help, with where the run record is unless it is named.
    static const char* recordOption();
    // The devices --port takes besides COM1 to COM4, for a message: "a device path such as
    // /dev/ttyUSB0".
    static QString otherDevices();
};

}  // namespace programmer
