#pragma once

#include <QString>
#include <cstdio>
#include <memory>

#include "platform/Scheduler.h"
#include "serial/CommDriver.h"
#include "serial/LineTrace.h"
#include "serial/PortDevices.h"

namespace serial {

// The line to the radio as a program opens it: the system's driver (QSerialPort on Linux, the
// Win32 calls on Windows) on the devices the port names open, with the line trace in front of it
// when --trace asks for one. A trace file that cannot be written has been reported on err as
// "<command>: <reason>" when ok() is false; the program then ends before any window or port is
// opened.
class RadioLine {
public:
    RadioLine(platform::Scheduler& scheduler, const PortDevices& devices, const QString& tracePath,
              const QString& program, const char* command, std::FILE* err);

    bool ok() const { return m_ok; }
    // What the program talks to the radio through: the trace when there is one.
    CommDriver& driver();
    LineTrace* trace() const { return m_trace.get(); }

private:
    std::unique_ptr<CommDriver> m_system;
    std::unique_ptr<LineTrace> m_trace;
    bool m_ok = true;
};

}  // namespace serial
