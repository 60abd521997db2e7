#pragma once

#include <memory>

#include "platform/Scheduler.h"
#include "serial/CommDriver.h"
#include "serial/DeviceLookup.h"

namespace serial {

// The driver of this system's serial ports, on the devices lookup names: QSerialPort on Linux
// (QtCommDriver), the Win32 calls on Windows (Win32CommDriver).
std::unique_ptr<CommDriver> makeSystemCommDriver(platform::Scheduler& scheduler,
                                                 DeviceLookup lookup);

}  // namespace serial
