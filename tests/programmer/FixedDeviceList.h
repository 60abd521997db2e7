#pragma once

// The machine's serial devices as a test sets them: the windows list exactly these.
#include <QString>
#include <vector>

#include "serial/SerialDeviceList.h"

namespace shelltest {

// The device COMn opens when nothing else names one: /dev/ttyS0 to /dev/ttyS3 on Linux,
// \\.\COM1 to \\.\COM4 on Windows.
inline QString defaultDevice(int port) {
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\COM%1").arg(port);
#else
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
#endif
}

struct FixedDeviceList : serial::SerialDeviceList {
    std::vector<serial::SerialDeviceInfo> found;
    mutable int scans = 0;

    std::vector<serial::SerialDeviceInfo> devices() const override {
        ++scans;
        return found;
    }
};

}  // namespace shelltest
