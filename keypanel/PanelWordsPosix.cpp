/*
 * Holds the POSIX wording of the command-line texts as literals that main() prints unchanged, so
 * each carries its own line breaks; a build links one definition of these members per system.
 */
#include "PanelWords.h"

namespace keypanel {

// main() prints this before the application object exists, so it must not depend on one.
const char* PanelWords::usage() {
    return "Usage: keypanel [COM2] [--device PATH] [--trace FILE]\n"
           "\n"
           "The keypad and display of a VORLIX radio on the service cable. The first argument\n"
           "\"COM2\" (exactly) selects COM2; anything else, or none, selects COM1. The device "
           "behind\n"
           "a port is named by VORLIX_COM1 or VORLIX_COM2 (for example /dev/ttyUSB0), else by the\n"
           "one chosen in RADLOAD's Options, Serial Devices (section [Devices] of RADLOAD.INI),\n"
           "else /dev/ttyS0 or /dev/ttyS1.\n"
           "\n"
           "  --device PATH  open the device PATH (for example /dev/ttyUSB0) in place of the\n"
           "                 port's own; the caption names it\n"
           "  --trace FILE   write every byte sent and received, with its time, its direction and\n"
           "                 its key command, to FILE\n"
           "  --help         show this text and leave\n"
           "  --version      show the version and leave\n";
}

// Goes to stderr with exit status 64 when --device is the last argument or an empty one follows
// it.
const char* PanelWords::deviceNeeded() {
    return "keypanel: --device needs a device path\n";
}

}  // namespace keypanel
