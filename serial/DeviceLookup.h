#pragma once

#include <QString>
#include <functional>
#include <string>

namespace serial {

// The device a port name opens ("COM1" -> "/dev/ttyUSB0"); an empty text for a name that
// opens nothing. The QSerialPort driver and the line trace are handed one, so neither needs
// to know where the choice was made (the environment, the settings file, the command line).
using DeviceLookup = std::function<QString(const std::string& portName)>;

}  // namespace serial
