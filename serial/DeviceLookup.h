#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

namespace serial {

// Where the device behind a port name comes from, in the order they are asked.
enum class DeviceSource {
    CommandLine,  // the run's own device: radload --port PATH, keypanel --device PATH
    Environment,  // VORLIX_COM1 to VORLIX_COM4
    Settings,     // section [Devices] of the settings file
    Default,      // the machine's own serial port of that name
};

// The device a port name opens, and why.
struct PortDevice {
    QString portName;
    QString device;
    DeviceSource source = DeviceSource::Default;
};

// The device a port name opens ("COM1" -> "/dev/ttyUSB0"), and why; nothing for a name that
// opens nothing. The drivers and the line trace are handed one, so none of them needs to know
// where the choice was made (the environment, the settings file, the command line).
using DeviceLookup = std::function<std::optional<PortDevice>(const std::string& portName)>;

}  // namespace serial
