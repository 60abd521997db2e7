#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "platform/Time.h"

namespace serial {

// Line settings built from a settings string such as "COM1:9600,n,8,1".
struct Dcb {
    std::uint32_t baudRate = 0;
    char parity = 'n';  // 'n', 'e', 'o', 'm', 's'
    std::uint8_t byteSize = 0;
    std::uint8_t stopBits = 0;  // 1 or 2
    bool flowControl = false;   // never asked for by these programs
};

// The modem-control line switches of escapeCommFunction, by the old driver's numbers.
enum class EscapeFunction : int {
    SetRts = 3,
    ClearRts = 4,
    SetDtr = 5,
    ClearDtr = 6,
};

// The queues of flushComm.
enum class Queue : int {
    Transmit = 0,
    Receive = 1,
};

// openComm's negative results.
struct OpenFailure {
    static constexpr int kBadId = -1;            // invalid or unsupported device
    static constexpr int kAlreadyOpen = -2;      // the device is already open
    static constexpr int kNotOpen = -3;          // the device is not open
    static constexpr int kQueueMemory = -4;      // cannot allocate the queues
    static constexpr int kDefaultParams = -5;    // the default parameters are in error
    static constexpr int kHardwareLocked = -10;  // the hardware is locked by another device
    static constexpr int kByteSize = -11;        // the specified byte size is invalid
    static constexpr int kBaudRate = -12;        // baud rate is unsupported
    // Failures the old driver had no code for; the driver describes them itself.
    static constexpr int kAccessDenied = -20;   // the user may not open the device
    static constexpr int kSystemRefused = -21;  // the system refused it for another reason
};

// Bits of the error word that getCommError gives.
struct CommError {
    static constexpr std::uint16_t kRxOverflow = 0x0001;
    static constexpr std::uint16_t kOverrun = 0x0002;
    static constexpr std::uint16_t kParity = 0x0004;
    static constexpr std::uint16_t kFraming = 0x0008;
    static constexpr std::uint16_t kBreak = 0x0010;
    static constexpr std::uint16_t kCtsTimeout = 0x0020;
    static constexpr std::uint16_t kDsrTimeout = 0x0040;
    static constexpr std::uint16_t kTxFull = 0x0100;
    // The device failed (an adapter pulled out): nothing more comes from it.
    static constexpr std::uint16_t kDeviceFailed = 0x0400;
};

// What openComm gives back: the communications identifier (0 or more), or a negative
// OpenFailure code together with the driver's own description of it where the port object
// has no text of its own for that code (kAccessDenied, kSystemRefused); empty otherwise.
struct OpenResult {
    int id = OpenFailure::kBadId;
    QString failureText;

    bool failed() const { return id < 0; }
};

// At 9600 baud, 8 data bits, no parity and 1 stop bit a byte takes 10 bit times on the line.
constexpr platform::TimeNs kByteTimeNs = 10'000'000'000LL / 9600;  // 1'041'666 ns

// The communications driver calls that the port object needs, named after the old driver's
// calls. No call waits for the line: a write queues and returns, a read takes only what has
// already arrived.
class CommDriver {
public:
    virtual ~CommDriver() = default;

    // Opens a port by its open string ("COM1" ...) with the given queue sizes.
    virtual OpenResult openComm(const std::string& name, std::uint16_t rxQueueSize,
                                std::uint16_t txQueueSize) = 0;
    // Builds line settings from a settings string; 0 or a negative failure.
    virtual int buildCommDcb(const std::string& def, Dcb& dcb) = 0;
    // Applies line settings to an open port; 0 or a negative failure.
    virtual int setCommState(int id, const Dcb& dcb) = 0;
    // Sets or clears RTS or DTR; 0 or a negative failure.
    virtual int escapeCommFunction(int id, EscapeFunction function) = 0;
    // Queues n bytes for sending; the number queued, or negative on failure.
    virtual int writeComm(int id, const std::uint8_t* data, int n) = 0;
    // Takes up to n waiting bytes; the number taken, or negative when the driver has a
    // communications error to report (getCommError tells which; the bytes it could still
    // deliver, if any, are in data, their number being -result).
    virtual int readComm(int id, std::uint8_t* data, int n) = 0;
    // The error word of the port (CommError bits), which it then clears.
    virtual std::uint16_t getCommError(int id) = 0;
    // Discards the transmit or the receive queue; 0 or a negative failure.
    virtual int flushComm(int id, Queue queue) = 0;
    // Closes the port; 0 or a negative failure.
    virtual int closeComm(int id) = 0;

    // When everything queued so far for sending will have left the line, on the clock of
    // the scheduler the driver was made with; discarding the transmit queue ends it.
    virtual platform::TimeNs transmitDoneAt(int id) const = 0;
    // The clock transmitDoneAt is measured on.
    virtual platform::TimeNs now() const = 0;
};

}  // namespace serial
