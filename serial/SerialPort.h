#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "serial/CommDriver.h"

namespace serial {

// An operation's outcome that the user may have to hear of: its result as the port object
// records it (negative for a failure), the driver's error, and the plain message to show for
// it at once; empty when there is none.
struct PortOutcome {
    int result = 0;
    CommError error;
    QString message;
};

// The serial port object: opens a named port with fixed line settings, switches the cable's
// two lines (DTR = radio power, set = off; RTS = boot mode, set = off), sends single bytes
// and polls the receive queue into its receive buffer, leaving the outcome of each step as a
// status text ("OK", "Error1" to "Error7", "Close OK"), which nothing shows. It raises no
// message itself: the messages come back with the outcome, for the owner to show. KEYPANEL
// uses the same class in its variant.
class SerialPort {
public:
    enum class Variant { Radload, Keypanel };

    // Written into the first byte of the receive buffer before every poll, so that the
    // first byte after it tells whether anything came; a radio byte 0x2B looks like silence.
    static constexpr std::uint8_t kNoDataMarker = 0x2B;
    static constexpr int kRxBufferSize = 130;
    // What one poll takes at the most (129, not 130).
    static constexpr int kPollSize = 129;
    using RxBuffer = std::array<std::uint8_t, kRxBufferSize>;

    explicit SerialPort(CommDriver& driver, Variant variant = Variant::Radload);
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // RADLOAD: opens "COM1" to "COM4" with the given queue sizes and applies 9600,n,8,1; the
    // outcome carries the driver's identifier or failure code and, for a failure that has
    // one, its plain message. KEYPANEL variant: keeps the failure code as its identifier,
    // gives no message, writes no status on an open failure and keeps no open-error flag.
    PortOutcome open(const QString& name, std::uint16_t rxQueueSize, std::uint16_t txQueueSize);
    // Discards both queues, then closes; stops at the first failure (the port stays open).
    void close();
    void setRts();
    void clearRts();
    void setDtr();
    void clearDtr();
    // The transmit queue first, then the receive queue.
    void discardQueues();
    void discardReceived();
    // Queues one byte (the low 8 bits of b); never waits.
    void sendByte(int b);
    // Polls the receive queue into the receive buffer, the no-data marker in position 0
    // first; the outcome's result is the driver's, its message that of a receive error.
    PortOutcome poll();
    // KEYPANEL's display read: up to n waiting bytes straight into buf, no marker and no
    // message; the outcome's result is also kept as commResult(), its error tells a device
    // that has gone from a garbled byte.
    PortOutcome read(std::uint8_t* buf, int n);

    // True while bytes queued for sending are still on their way out on the line: a poll
    // made then cannot have been answered yet.
    bool transmitPending() const;

    // Whether this object holds a port open. While it holds none (before the first open,
    // after a failed open, once closed) no operation reaches the driver: a send leaves
    // "Error4", a close "Error5" (both record kNotOpen as the result), polls and the display
    // read find nothing, and the line and discard calls do nothing.
    bool isOpen() const { return m_open; }
    // Set by an open that failed, cleared by one that succeeded (RADLOAD's variant).
    bool openFailed() const { return m_openFailed; }
    const QString& statusText() const { return m_status; }
    // The identifier of the last port opened (KEYPANEL: or the last failure code); 0 at first.
    std::int16_t commId() const { return m_commId; }
    // The result of the most recent driver call that an operation records: 0 or a count of
    // bytes; a failure as a negative number, -2 for a device another program holds, -3 for a
    // call made while no port is held, -1 for any other, and for a read the count of the
    // bytes it still delivered, negated.
    std::int16_t commResult() const { return m_commResult; }
    const RxBuffer& rxBuffer() const { return m_rxBuffer; }

private:
    void setStatus(const char* text);
    // Records a driver call's outcome in commResult(); true when it failed.
    bool record(const CommError& error, int count = 0);
    // Line and discard calls report nothing and reach the driver only for a port we hold.
    void escape(EscapeFunction function);
    void discard(Queue queue);

    CommDriver& m_driver;
    Variant m_variant;
    QString m_status;
    std::int16_t m_commId = 0;
    Dcb m_dcb{};
    std::int16_t m_commResult = 0;
    RxBuffer m_rxBuffer{};
    bool m_openFailed = false;
    bool m_open = false;  // this object holds a port open under m_commId
};

}  // namespace serial
