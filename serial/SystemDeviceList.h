#pragma once

#include "serial/SerialDeviceList.h"

namespace serial {

// The machine's serial devices, asked afresh at each call: on Linux as QSerialPortInfo finds
// them; on Windows the ports of the registry's HARDWARE\DEVICEMAP\SERIALCOMM, as \\.\COMn, with
// the adapter's friendly name where the system gives one.
class SystemDeviceList : public SerialDeviceList {
public:
    std::vector<SerialDeviceInfo> devices() const override;
};

}  // namespace serial
