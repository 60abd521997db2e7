#pragma once

#include <QString>
#include <vector>

#include "serial/PortDevices.h"
#include "serial/SerialDeviceList.h"

namespace programmer {

// A device as the lists of serial devices show it: one the system lists, or one that a port
// name opens although the system does not list it (a pseudo-terminal, a link of the user's
// own, a device that is not there). For the latter the description says what is known of it
// and which port names open it.
struct ShownDevice {
    serial::SerialDeviceInfo info;
    bool missing = false;
};

// The devices the system lists, then each further device that COM1 to COM4 open, present or
// missing, once, in the order of the port names. A port name that opens its machine's own
// port adds nothing: that port is listed when the machine has one.
std::vector<ShownDevice> devicesToShow(const std::vector<serial::PortDevice>& opened,
                                       const std::vector<serial::SerialDeviceInfo>& found);

// What radload --list-ports prints: the devices to show, one line each with what is known of
// it, then one line for each of COM1 to COM4 with the device it opens, why, and "missing"
// when that device is not there now.
QString portListing(const serial::PortDevices& ports,
                    const std::vector<serial::SerialDeviceInfo>& found);

}  // namespace programmer
