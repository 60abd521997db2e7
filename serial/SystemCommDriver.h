#pragma once

// The driver of this system's serial ports: QSerialPort on Linux, the Win32 calls on Windows.
#include <QtGlobal>

#ifdef Q_OS_WIN
#include "serial/Win32CommDriver.h"
#else
#include "serial/QtCommDriver.h"
#endif

namespace serial {

#ifdef Q_OS_WIN
using SystemCommDriver = Win32CommDriver;
#else
using SystemCommDriver = QtCommDriver;
#endif

}  // namespace serial
