/*
 * Gives the same four texts as the POSIX source, worded for Windows; both define the same members,
 * so a program can link only one of them.
 */
#include "SystemWords.h"

namespace programmer {

// Backslashes are doubled for the compiler: \\\\.\\COM12 here prints as \\.\COM12.
const char* SystemWords::portOption() {
    return "  --port PORT     COM1 to COM4, or another COM port such as COM7 or \\\\.\\COM12, in\n"
           "                  any letter case (Device Manager shows an adapter's COM number\n"
           "                  under \"Ports (COM & LPT)\"); default: the settings file's port,\n"
           "                  else COM1. COMn opens the device named by VORLIX_COMn, else the\n"
           "                  one chosen in Options, Serial Devices (section [Devices] of the\n"
           "                  settings file), else \\\\.\\COM1 to \\\\.\\COM4\n";
}

// Statuses are 128 plus a signal number here too: Ctrl-Break's 149 is 128 + 21 (SIGBREAK), and
// closing the console gives 128 + 15, as SIGTERM would.
const char* SystemWords::exitStatusEnd() {
    return "64 a wrong command line; 1 anything else; 130, 149 or 143 when Ctrl-C, Ctrl-Break or\n"
           "closing the console window stopped the run, 129 when a logoff or shutdown of Windows\n"
           "did (the radio switched off). A bench ends 0 when every radio is done, else with the\n"
           "status of the first radio that failed, in the order given. The settings file is\n"
           "never written.\n";
}

// The percent signs around LOCALAPPDATA are plain text, so this must not be passed as a printf
// format.
const char* SystemWords::recordOption() {
    return "  --record FILE   the run record to add each run's line to (and --record-show to\n"
           "                  read): one CSV line for every run that touched a radio, done or\n"
           "                  not (default: the file named by key File of section [Record] of the\n"
           "                  settings file, else %LOCALAPPDATA%\\VORLIX\\radload-runs.csv)\n";
}

// No capital and no period, since the phrase stands inside a message's sentence.
QString SystemWords::otherDevices() {
    return QStringLiteral("another COM port such as COM7 or \\\\.\\COM12");
}

}  // namespace programmer
