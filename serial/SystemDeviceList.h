#pragma once

#include "serial/SerialDeviceList.h"

namespace serial {

// The machine's serial devices as QSerialPortInfo finds them, asked afresh at each call.
class QtSerialDeviceList : public SerialDeviceList {
public:
    std::vector<SerialDeviceInfo> devices() const override;
};

}  // namespace serial
