#pragma once

#include <QString>
#include <vector>

#include "serial/PortDevices.h"
#include "serial/SerialDeviceList.h"

namespace programmer {

// What radload --list-ports prints: the serial devices found, one line each with what the
// system says of it, then one line for each of COM1 to COM4 with the device it opens, why,
// and "missing" when that device is not there now.
QString portListing(const serial::PortDevices& ports,
                    const std::vector<serial::SerialDeviceInfo>& found);

}  // namespace programmer
