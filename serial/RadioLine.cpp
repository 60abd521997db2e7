#include "RadioLine.h"

#include "serial/SystemCommDriver.h"

namespace serial {

RadioLine::RadioLine(platform::Scheduler& scheduler, const PortDevices& devices,
                     const QString& tracePath, const QString& program, const char* command,
                     std::FILE* err)
    : m_system(makeSystemCommDriver(scheduler, devices.lookup())) {
    if (tracePath.isEmpty()) {
        return;
    }
    m_trace = startTrace(*m_system, tracePath, program, command, err);
    m_ok = m_trace != nullptr;
    if (m_trace) {
        m_trace->setDeviceLookup(devices.lookup());
    }
}

CommDriver& RadioLine::driver() {
    return m_trace ? static_cast<CommDriver&>(*m_trace) : *m_system;
}

}  // namespace serial
