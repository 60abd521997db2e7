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

// The modem-control line switches of escapeCommFunction, by the communications driver's
// numbers for them.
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

// Conditions the line met while bytes arrived, as bits of one word; a read that met any of
// them reports them with its error.
struct LineError {
    static constexpr std::uint16_t kRxOverflow = 0x0001;
    static constexpr std::uint16_t kOverrun = 0x0002;
    static constexpr std::uint16_t kParity = 0x0004;
    static constexpr std::uint16_t kFraming = 0x0008;
    static constexpr std::uint16_t kBreak = 0x0010;
    static constexpr std::uint16_t kCtsTimeout = 0x0020;
    static constexpr std::uint16_t kDsrTimeout = 0x0040;
    static constexpr std::uint16_t kTxFull = 0x0100;
};

// What every driver call gives back: whether it failed, how, and the system's own words for
// it, set by the driver where the failure was found. A read that met line conditions also
// carries them.
class CommError {
public:
    enum class Code {
        None,         // the call did what was asked
        NotFound,     // there is no such device
        Busy,         // another program holds the device
        Denied,       // this user may not use the device
        Gone,         // the device went away (an adapter pulled out); nothing more comes
        Unsupported,  // the device cannot do it (no serial port, settings it does not take)
        Other,        // any other failure; the text says what
    };

    CommError() = default;
    explicit CommError(Code code, QString text = {}, std::uint16_t lineErrors = 0)
        : m_code(code), m_text(std::move(text)), m_lineErrors(lineErrors) {}
    // A read that met the line conditions in word (LineError bits).
    static CommError line(std::uint16_t word);
    // A call on an identifier that names no port the driver holds open.
    static CommError notOpen();

    Code code() const { return m_code; }
    const QString& text() const { return m_text; }
    std::uint16_t lineErrors() const { return m_lineErrors; }
    bool ok() const { return m_code == Code::None; }
    bool failed() const { return m_code != Code::None; }

    // The code as a word for a trace or a log ("not found", "busy").
    static const char* name(Code code);

private:
    Code m_code = Code::None;
    QString m_text;
    std::uint16_t m_lineErrors = 0;
};

// At 9600 baud, 8 data bits, no parity and 1 stop bit a byte takes 10 bit times on the line.
constexpr platform::TimeNs kByteTimeNs = 10'000'000'000LL / 9600;  // 1'041'666 ns

// The communications driver calls that the port object needs, each by its driver name
// (openComm, setCommState, escapeCommFunction...). Each gives back a CommError. No call waits for the line: a write queues and returns,
// a read takes only what has already arrived.
//
// Every way a port is closed, the driver's destruction and the program's end included, leaves
// the modem lines as they were last set: DTR set keeps the radio switched off, and a port
// that dropped DTR on its way out would switch it on again.
class CommDriver {
public:
    virtual ~CommDriver() = default;

    // Opens a port by its open string ("COM1" ...) with the given queue sizes; id is the new
    // port's identifier (0 or more), untouched when the open fails. The text of a failure
    // names the port, the device it opened and why the open failed, for the user.
    virtual CommError openComm(const std::string& name, std::uint16_t rxQueueSize,
                               std::uint16_t txQueueSize, int& id) = 0;
    // Builds line settings from a settings string.
    virtual CommError buildCommDcb(const std::string& def, Dcb& dcb) = 0;
    // Applies line settings to an open port.
    virtual CommError setCommState(int id, const Dcb& dcb) = 0;
    // Sets or clears RTS or DTR.
    virtual CommError escapeCommFunction(int id, EscapeFunction function) = 0;
    // Queues all n bytes for sending, or none of them when it fails.
    virtual CommError writeComm(int id, const std::uint8_t* data, int n) = 0;
    // Takes up to n waiting bytes into data; taken is how many, also when the read reports a
    // failure or line conditions (the bytes it could still deliver).
    virtual CommError readComm(int id, std::uint8_t* data, int n, int& taken) = 0;
    // Discards the transmit or the receive queue.
    virtual CommError flushComm(int id, Queue queue) = 0;
    // Closes the port, leaving the modem lines as they were set.
    virtual CommError closeComm(int id) = 0;

    // When everything queued so far for sending will have left the line, on the clock of
    // the scheduler the driver was made with; discarding the transmit queue ends it.
    virtual platform::TimeNs transmitDoneAt(int id) const = 0;
    // The clock transmitDoneAt is measured on.
    virtual platform::TimeNs now() const = 0;
};

}  // namespace serial
