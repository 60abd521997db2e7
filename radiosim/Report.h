#pragma once

#include <string>

#include "radiosim/RadioModel.h"

namespace radiosim {

struct ReportOptions {
    bool transcript = false;  // list every byte on the line too
    int hangUps = -1;         // times the PC closed the port; not shown when negative
    std::string end;          // how the session ended, when known
};

// What the radio received, for a person to read: the boot code, the pages written in
// order, the keys, the flash (pages that are not erased, in hex, and how many are erased)
// and the protocol violations. Times are milliseconds on the radio's clock.
std::string formatReport(const RadioModel& radio, const ReportOptions& options = {});

}  // namespace radiosim
