#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <deque>
#include <memory>
#include <string>

#include "platform/Scheduler.h"
#include "serial/CommDriver.h"
#include "serial/DeviceLookup.h"

namespace serial {

// The communications driver on the Win32 calls, polled: no thread, no completion port, no
// wait for comm events. It opens "COM1" to "COM4", each on the device its lookup names
// ("\\.\COM1" unless the environment or the settings file name another; "COM7" and
// "\\.\COM12" alike). The identifier of an open port is its number less one (COM1 is 0).
// - The device is opened without sharing, so a second program is refused while this one has
//   it (Windows refuses it as in use).
// - Reads never wait: a read takes what the system says has arrived (ClearCommError), and the
//   read time-outs make ReadFile return at once besides.
// - Writes never wait: what the program writes in one pass of the event loop is handed to the
//   device as one overlapped write when the loop comes to its posted calls (or before the
//   next call on the port, whichever is first), and it finishes on its own; the next calls
//   collect it. A write the device refuses is reported by the next write. Without an event
//   loop the bytes go with the next call on the port, its close at the latest.
// - Line conditions (parity, framing, overrun, break) come from ClearCommError with the read
//   that meets them.
// - A device that fails (a USB adapter pulled out) is closed at its first error; the next
//   read reports it once as gone, and later reads find nothing.
// - Every close leaves DTR and RTS as they were set: the line settings name the lines' state,
//   and the port is closed with that state, by its own close, by a failed device's and by the
//   driver's destruction alike.
class Win32CommDriver : public CommDriver {
public:
    // lookup: the device each port name opens. Without one a port opens the device its
    // environment variable VORLIX_COMn names, else the machine's own port.
    explicit Win32CommDriver(platform::Scheduler& scheduler, DeviceLookup lookup = {});
    ~Win32CommDriver() override;

    Win32CommDriver(const Win32CommDriver&) = delete;
    Win32CommDriver& operator=(const Win32CommDriver&) = delete;

    CommError openComm(const std::string& name, std::uint16_t rxQueueSize,
                       std::uint16_t txQueueSize, int& id) override;
    CommError buildCommDcb(const std::string& def, Dcb& dcb) override;
    CommError setCommState(int id, const Dcb& dcb) override;
    CommError escapeCommFunction(int id, EscapeFunction function) override;
    CommError writeComm(int id, const std::uint8_t* data, int n) override;
    CommError readComm(int id, std::uint8_t* data, int n, int& taken) override;
    CommError flushComm(int id, Queue queue) override;
    CommError closeComm(int id) override;
    platform::TimeNs transmitDoneAt(int id) const override;
    platform::TimeNs now() const override;

private:
    struct Write;
    struct Port;
    static constexpr int kPorts = 4;

    Port* find(int id);
    const Port* find(int id) const;
    // Hands what the program wrote to the device, as one write.
    void handOver(Port& p);
    // Collects the writes that have finished; gives the device up when one of them failed.
    void collectWrites(Port& p, bool wait);
    void giveUp(Port& p, unsigned long error);
    // Closes the device with the lines as they were set, waiting for its writes to end.
    void closeDevice(Port& p);
    void closeEvents(Port& p);

    platform::Scheduler& m_scheduler;
    DeviceLookup m_lookup;
    QObject m_passEnd;  // what was written is handed over from the loop through it
    std::array<std::unique_ptr<Port>, kPorts> m_ports;
};

}  // namespace serial
