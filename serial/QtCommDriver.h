#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <array>
#include <memory>
#include <string>

#include "platform/Scheduler.h"
#include "serial/CommDriver.h"
#include "serial/DeviceLookup.h"

namespace serial {

// The communications driver on QSerialPort. It opens "COM1" to "COM4", each on the device its
// lookup names. The identifier of an open port is its number less one (COM1 is 0), so a port
// is open at most once. A device is open in one program at a time, whatever name each gives
// it (a symlink, /dev/serial/by-id/..., the device's own name): it is opened by its own path,
// so QSerialPort's lock file names it the same way every time, and it is held with flock() as
// other serial tools hold it; either hold refuses a second open as busy. Reads and writes
// never wait:
// - a read asks the system how many bytes wait and pulls them only then, so it sees every
//   byte that has reached the device even when the event loop has not run since;
// - a write queues and hands the bytes to the device at once; the queue grows beyond the
//   size asked for rather than lose a byte;
// - a device that fails (an adapter pulled out) is closed at its first error; the next read
//   reports it once as gone, and later reads find nothing. A device that only takes no more
//   for a while (its buffer full) keeps the rest queued instead.
// Every close leaves DTR and RTS as they were set: the port's own close, a failed device's,
// and the driver's destruction with ports still open. Hang-up on close is turned off from the
// moment a device is opened, so even a program that is killed leaves the lines as set.
// The clock is the scheduler's, so the transmit done-at time runs on the same time as the
// windows' timers.
class QtCommDriver : public CommDriver {
public:
    // lookup: the device each port name opens (the programs build it from the environment
    // and the settings file). Without one a port opens the device its environment variable
    // VORLIX_COMn names, else the machine's own port.
    explicit QtCommDriver(platform::Scheduler& scheduler, DeviceLookup lookup = {});
    ~QtCommDriver() override;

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
    // A descriptor of the device that holds its flock() until it is closed, by closeComm or by
    // the system when the program dies.
    class DeviceLock {
    public:
        DeviceLock() = default;
        explicit DeviceLock(int fd) : m_fd(fd) {}
        DeviceLock(DeviceLock&& other) noexcept;
        DeviceLock& operator=(DeviceLock&& other) noexcept;
        DeviceLock(const DeviceLock&) = delete;
        DeviceLock& operator=(const DeviceLock&) = delete;
        ~DeviceLock();

        bool isHeld() const { return m_fd >= 0; }

    private:
        int m_fd = -1;
    };

    struct Port {
        DeviceLock lock;  // before the device, so it is let go only after the device is closed
        std::unique_ptr<QSerialPort> serial;
        QString device;
        platform::TimeNs doneAt = 0;
        CommError failure;             // why the device was given up
        QByteArray salvaged;           // bytes that had arrived when the device failed
        bool failed = false;           // the device is gone; nothing more is asked of it
        bool failureToReport = false;  // the next read reports it
    };
    static constexpr int kPorts = 4;

    Port* find(int id);
    const Port* find(int id) const;
    // Pulls what waits at the device into the port's buffer and pushes out what is queued,
    // without waiting; stops using the device when it has failed.
    void pump(Port& p);
    // Looks at the port's error after a call: a failed device is given up, anything else
    // is cleared so it cannot disturb later calls. What the call failed with, if it did.
    CommError checkError(Port& p);
    void giveUp(Port& p);

    platform::Scheduler& m_scheduler;
    DeviceLookup m_lookup;
    std::array<std::unique_ptr<Port>, kPorts> m_ports;
};

}  // namespace serial
