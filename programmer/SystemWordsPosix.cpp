/*
 * Supplies the POSIX wording for the help and the messages. The three char texts are string
 * literals, so a caller may keep the pointers and must not free them.
 */
#include "SystemWords.h"

namespace programmer {

// Each "else" is the next fallback, and the last ones count from zero: COM1 ends at /dev/ttyS0,
// COM4 at /dev/ttyS3.
const char* SystemWords::portOption() {
    return "  --port PORT     COM1 to COM4, or a device path such as /dev/ttyUSB0 (default: the\n"
           "                  settings file's port, else COM1); COMn opens the device named by\n"
           "                  VORLIX_COMn, else the one chosen in Options, Serial Devices "
           "(section\n"
           "                  [Devices] of the settings file), else /dev/ttyS0 to /dev/ttyS3\n";
}

// A stop's status is 128 plus the signal's number: SIGINT 2 gives 130, SIGTERM 15 gives 143,
// SIGHUP 1 gives 129.
const char* SystemWords::exitStatusEnd() {
    return "64 a wrong command line; 1 anything else; 130, 143 or 129 when SIGINT, SIGTERM or\n"
           "SIGHUP stopped the run (the radio switched off). A bench ends 0 when every radio is\n"
           "done, else with the status of the first radio that failed, in the order given. The\n"
           "settings file is never written.\n";
}

const char* SystemWords::recordOption() {
    return "  --record FILE   the run record to add each run's line to (and --record-show to\n"
           "                  read): one CSV line for every run that touched a radio, done or\n"
           "                  not (default: the file named by key File of section [Record] of the\n"
           "                  settings file, else radload-runs.csv in $XDG_DATA_HOME/vorlix, else\n"
           "                  in ~/.local/share/vorlix)\n";
}

QString SystemWords::otherDevices() {
    return QStringLiteral("a device path such as /dev/ttyUSB0");
}

}  // namespace programmer
