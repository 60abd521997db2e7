#include "RadioLine.h"

namespace serial {

RadioLine::RadioLine(platform::Scheduler& scheduler, const PortDevices& devices,
                     const QString& tracePath, const QString& program, const char* command,
                     std::FILE* err)
    : m_qt(scheduler, devices.lookup()) {
    if (tracePath.isEmpty()) {
        return;
    }
    m_trace = startTrace(m_qt, tracePath, program, command, err);
    m_ok = m_trace != nullptr;
    if (m_trace) {
        m_trace->setDeviceLookup(devices.lookup());
    }
}

CommDriver& RadioLine::driver() {
    return m_trace ? static_cast<CommDriver&>(*m_trace) : m_qt;
}

}  // namespace serial
