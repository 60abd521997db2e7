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

// The functions of EscapeCommFunction.
enum EscapeFunction : int {
    SETRTS = 3,
    CLRRTS = 4,
    SETDTR = 5,
    CLRDTR = 6,
};

// Queues of FlushComm.
enum FlushQueue : int {
    TransmitQueue = 0,
    ReceiveQueue = 1,
};

// Open failure codes (OpenComm's negative results).
enum OpenFailure : int {
    IE_BADID = -1,      // invalid or unsupported device
    IE_OPEN = -2,       // the device is already open
    IE_NOPEN = -3,      // the device is not open
    IE_MEMORY = -4,     // cannot allocate the queues
    IE_DEFAULT = -5,    // the default parameters are in error
    IE_HARDWARE = -10,  // the hardware is locked by another device
    IE_BYTESIZE = -11,  // the specified byte size is invalid
    IE_BAUDRATE = -12,  // baud rate is unsupported
    // Failures the old driver had no code for; the driver describes them itself
    // (CommDriver::OpenFailureText).
    IE_ACCESS = -20,  // the user may not open the device (permission denied)
    IE_SYSTEM = -21,  // the system refused the device for another reason
};

// Error words of GetCommError.
enum CommErrorWord : std::uint16_t {
    CE_RXOVER = 0x0001,
    CE_OVERRUN = 0x0002,
    CE_RXPARITY = 0x0004,
    CE_FRAME = 0x0008,
    CE_BREAK = 0x0010,
    CE_CTSTO = 0x0020,
    CE_DSRTO = 0x0040,
    CE_TXFULL = 0x0100,
    CE_IOE = 0x0400,  // the device failed (an adapter pulled out): nothing more comes from it
};

// At 9600 baud, 8 data bits, no parity and 1 stop bit a byte takes 10 bit times on the line.
constexpr platform::TimeNs kByteTimeNs = 10'000'000'000LL / 9600;  // 1'041'666 ns

// The communications driver calls that the port object needs. No call waits for the line:
// a write queues and returns, a read takes only what has already arrived.
class CommDriver {
public:
    virtual ~CommDriver() = default;

    // Opens a port by its open string ("COM1" ...) with the given queue sizes; returns the
    // communications identifier (0 or more) or a negative OpenFailure.
    virtual int OpenComm(const std::string& name, std::uint16_t rxQueueSize,
                         std::uint16_t txQueueSize) = 0;
    // Builds line settings from a settings string; 0 or a negative failure.
    virtual int BuildCommDCB(const std::string& def, Dcb& dcb) = 0;
    // Applies line settings to an open port; 0 or a negative failure.
    virtual int SetCommState(int id, const Dcb& dcb) = 0;
    // Sets or clears RTS or DTR; 0 or a negative failure.
    virtual int EscapeCommFunction(int id, int function) = 0;
    // Queues n bytes for sending; the number queued, or negative on failure.
    virtual int WriteComm(int id, const std::uint8_t* data, int n) = 0;
    // Takes up to n waiting bytes; the number taken, or negative when the driver has a
    // communications error to report (GetCommError tells which; the bytes it could still
    // deliver, if any, are in data, their number being -result).
    virtual int ReadComm(int id, std::uint8_t* data, int n) = 0;
    // The error word of the port, which it then clears.
    virtual std::uint16_t GetCommError(int id) = 0;
    // Discards the transmit (0) or the receive (1) queue; 0 or a negative failure.
    virtual int FlushComm(int id, int queue) = 0;
    // Closes the port; 0 or a negative failure.
    virtual int CloseComm(int id) = 0;

    // When everything queued so far for sending will have left the line, on the clock of
    // the scheduler the driver was made with; discarding the transmit queue ends it.
    virtual platform::TimeNs TransmitDoneAt(int id) const = 0;
    // The clock TransmitDoneAt is measured on.
    virtual platform::TimeNs Now() const = 0;

    // A plain-message text for an open failure that has no text of its own in the port
    // object's table (such as IE_ACCESS); empty for none.
    virtual QString OpenFailureText(int code) const {
        (void)code;
        return {};
    }
};

}  // namespace serial
