#pragma once

namespace keypanel {

// KEYPANEL's words for the things of the system it runs on, where its texts name them: the
// devices a port can be. A source for each system.
struct PanelWords {
    // What --help prints.
    static const char* usage();
    // The line for a --device given no device.
    static const char* deviceNeeded();
};

}  // namespace keypanel
