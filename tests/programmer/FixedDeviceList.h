#pragma once

// The machine's serial devices as a test sets them: the windows list exactly these.
#include <vector>

#include "serial/SerialDeviceList.h"

namespace shelltest {

struct FixedDeviceList : serial::SerialDeviceList {
    std::vector<serial::SerialDeviceInfo> found;
    mutable int scans = 0;

    std::vector<serial::SerialDeviceInfo> devices() const override {
        ++scans;
        return found;
    }
};

}  // namespace shelltest
