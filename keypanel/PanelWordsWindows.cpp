/*
 * Supplies the Windows wording for the same two members the POSIX source defines, so only one of
 * the two sources can be linked into a program.
 */
#include "PanelWords.h"

namespace keypanel {

// Backslashes are doubled for the compiler: the four before the dot in a device name print as two.
// Options and defaults named here must keep matching what main() accepts.
const char* PanelWords::usage() {
    return "Usage: keypanel [COM2] [--device DEVICE] [--trace FILE]\n"
           "\n"
           "The keypad and display of a VORLIX radio on the service cable. The first argument\n"
           "\"COM2\" (exactly) selects COM2; anything else, or none, selects COM1. The device "
           "behind\n"
           "a port is named by VORLIX_COM1 or VORLIX_COM2 (for example COM7), else by the one\n"
           "chosen in RADLOAD's Options, Serial Devices (section [Devices] of RADLOAD.INI), else\n"
           "\\\\.\\COM1 or \\\\.\\COM2. Device Manager shows the COM number of a USB serial "
           "adapter\n"
           "under \"Ports (COM & LPT)\".\n"
           "\n"
           "  --device DEVICE  open the COM port DEVICE (for example COM7 or \\\\.\\COM12) in\n"
           "                   place of the port's own; the caption names it\n"
           "  --trace FILE     write every byte sent and received, with its time, its direction\n"
           "                   and its key command, to FILE\n"
           "  --help           show this text and leave\n"
           "  --version        show the version and leave\n";
}

// An empty device argument brings this up too, not just a missing one.
const char* PanelWords::deviceNeeded() {
    return "keypanel: --device needs a COM port, such as COM7\n";
}

}  // namespace keypanel
