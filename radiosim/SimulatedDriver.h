#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/Scheduler.h"
#include "radiosim/RadioModel.h"
#include "serial/CommDriver.h"

namespace radiosim {

// A communications driver whose far end is a RadioModel, on the scheduler's clock. Every byte
// takes serial::kByteTimeNs on the line in each direction, one after another: a byte the PC
// queues at t starts at the later of t and the end of the byte before it, and the radio hears
// it when its last bit is through; the radio's bytes reach the receive queue the same way.
//
// It serves "COM1" to "COM4", one port at a time; each open hands out a new identifier, so a
// stale one names no open port (its calls fail with OpenFailure::kNotOpen). Opening leaves DTR and
// RTS as they were; closing leaves them as last set and discards what was not yet on the line.
//
// The receive queue holds what OpenComm asked for; bytes arriving at a full queue are lost and
// the next read reports CommError::kRxOverflow. The transmit queue never loses bytes: it grows
// beyond its asked size, as the port layer does. An error is reported by one read (negative result;
// -1 when it has no byte to deliver) and kept for GetCommError, which clears it.
class SimulatedDriver : public serial::CommDriver {
public:
    // Driver calls that a test can make fail.
    enum class Call {
        OpenComm,
        BuildCommDcb,
        SetCommState,
        EscapeCommFunction,
        WriteComm,
        ReadComm,
        GetCommError,   // logged only; it cannot fail
        FlushTransmit,  // flushComm(id, 0)
        FlushReceive,   // flushComm(id, 1)
        CloseComm,
    };

    // The error word a read reports once when the far end has vanished: the one the
    // QSerialPort driver reports when its device goes away, as vorlix-sim's does on a pulled
    // cable; the port object shows "Receive Error!".
    static constexpr std::uint16_t kCablePulledErrorWord = serial::CommError::kDeviceFailed;

    // A byte that went across the line, at the time its last bit was through.
    struct LineByte {
        platform::TimeNs at;
        std::uint8_t byte;
    };
    // A driver call as the program made it: when, which, its argument (the escape function,
    // the number of bytes asked for or written; -1 for none) and its result.
    struct CallRecord {
        platform::TimeNs at;
        Call call;
        int arg;
        int result;
    };

    SimulatedDriver(platform::Scheduler& scheduler, RadioModel& radio);
    ~SimulatedDriver() override;
    SimulatedDriver(const SimulatedDriver&) = delete;
    SimulatedDriver& operator=(const SimulatedDriver&) = delete;

    serial::OpenResult openComm(const std::string& name, std::uint16_t rxQueueSize,
                                std::uint16_t txQueueSize) override;
    int buildCommDcb(const std::string& def, serial::Dcb& dcb) override;
    int setCommState(int id, const serial::Dcb& dcb) override;
    int escapeCommFunction(int id, serial::EscapeFunction function) override;
    int writeComm(int id, const std::uint8_t* data, int n) override;
    int readComm(int id, std::uint8_t* data, int n) override;
    std::uint16_t getCommError(int id) override;
    int flushComm(int id, serial::Queue queue) override;
    int closeComm(int id) override;
    platform::TimeNs transmitDoneAt(int id) const override;
    platform::TimeNs now() const override;

    // The next `times` calls of `call` (every call when negative) fail with `code` and have
    // no other effect.
    void failCall(Call call, int code, int times = -1);
    void clearFailures();
    // The port meets a communications error: the next read reports it, GetCommError gives it.
    void injectCommError(std::uint16_t word);

    bool isOpen() const { return m_openId != 0; }
    int openId() const { return m_openId; }
    const std::string& openName() const { return m_openName; }
    std::uint16_t rxQueueSize() const { return m_rxSize; }
    std::uint16_t txQueueSize() const { return m_txSize; }
    // The settings last applied with SetCommState (none before).
    const serial::Dcb& appliedDcb() const { return m_dcb; }
    bool dcbApplied() const { return m_dcbApplied; }
    bool dtrSet() const { return m_radio.dtrSet(); }
    bool rtsSet() const { return m_radio.rtsSet(); }

    // Bytes waiting in the receive queue now.
    int receiveQueued();
    // Bytes queued for sending that have not yet left the line.
    int transmitQueued();
    // Every byte the PC put on the line, whether the radio heard it or not.
    const std::vector<LineByte>& sentToRadio() const { return m_sent; }
    // Every byte of the radio that arrived at the port, whether the queue took it or not.
    const std::vector<LineByte>& receivedFromRadio() const { return m_received; }
    const std::vector<CallRecord>& calls() const { return m_calls; }

private:
    struct TxByte {
        std::uint8_t byte;
        platform::TimeNs start;
        platform::TimeNs end;
    };
    struct RxByte {
        std::uint8_t byte;
        platform::TimeNs start;
        platform::TimeNs arrival;
    };
    struct Failure {
        int code;
        int times;
    };

    // Brings both directions of the line up to now: the radio hears what has crossed, the
    // receive queue takes what has arrived.
    void catchUp();
    void scheduleDelivery();
    void radioSends(std::uint8_t b, platform::TimeNs sendAt);
    void radioVanishes(platform::TimeNs at);
    bool failing(Call call, int& code);
    int record(Call call, int arg, int result);
    bool validId(int id) const { return id != 0 && id == m_openId; }
    void raise(std::uint16_t word);

    platform::Scheduler& m_scheduler;
    RadioModel& m_radio;
    platform::Scheduler::Handle m_delivery = 0;
    platform::TimeNs m_deliveryAt = 0;

    int m_openId = 0;
    int m_lastId = 0;
    std::string m_openName;
    std::uint16_t m_rxSize = 0;
    std::uint16_t m_txSize = 0;
    serial::Dcb m_dcb{};
    bool m_dcbApplied = false;

    std::deque<TxByte> m_tx;
    platform::TimeNs m_txLineFree = 0;
    std::deque<RxByte> m_rxLine;
    platform::TimeNs m_rxLineFree = 0;
    std::deque<std::uint8_t> m_rxQueue;
    std::uint16_t m_errorWord = 0;
    bool m_errorReported = false;
    platform::TimeNs m_vanishAt = -1;
    bool m_vanished = false;

    std::map<Call, Failure> m_failures;
    std::vector<LineByte> m_sent;
    std::vector<LineByte> m_received;
    std::vector<CallRecord> m_calls;
};

}  // namespace radiosim
