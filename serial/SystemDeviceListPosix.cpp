/*
 * Turns each port Qt reports into a SerialDeviceInfo and returns them sorted by path as text, so
 * ttyUSB10 comes before ttyUSB2; nothing is kept between calls.
 */
#include "SystemDeviceList.h"

#include <QSerialPortInfo>
#include <algorithm>

#include "serial/DeviceNames.h"

namespace serial {

std::vector<SerialDeviceInfo> SystemDeviceList::devices() const {
    std::vector<SerialDeviceInfo> out;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        SerialDeviceInfo d;
        d.path = DeviceNames::listedDevice(port.systemLocation());
        d.description = port.description();
        d.manufacturer = port.manufacturer();
        d.serialNumber = port.serialNumber();
        // Qt returns 0 for an id it lacks, so the check keeps SerialDeviceInfo's own default
        // instead of a false 0.
        if (port.hasVendorIdentifier()) {
            d.vendorId = port.vendorIdentifier();
        }
        if (port.hasProductIdentifier()) {
            d.productId = port.productIdentifier();
        }
        out.push_back(d);
    }
    // The system's order changes with the order the adapters were plugged in.
    std::sort(out.begin(), out.end(),
              [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) { return a.path < b.path; });
    return out;
}

}  // namespace serial
