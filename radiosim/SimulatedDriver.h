#pragma once

#include <cstdint>
#include <deque>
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
// stale one names no open port (its calls fail). Opening leaves DTR and RTS as they were;
// closing leaves them as last set and discards what was not yet on the line.
//
// The receive queue holds what OpenComm asked for; bytes arriving at a full queue are lost and
// the next read reports the overflow. The transmit queue never loses bytes: it grows beyond its
// asked size, as the port layer does. A line condition is reported by one read, with the bytes
// it still delivers; a far end that has vanished, as gone, once.
class SimulatedDriver : public serial::CommDriver {
public:
    // A byte that went across the line, at the time its last bit was through.
    struct LineByte {
        platform::TimeNs at;
        std::uint8_t byte;
    };
    SimulatedDriver(platform::Scheduler& scheduler, RadioModel& radio);
    ~SimulatedDriver() override;
    SimulatedDriver(const SimulatedDriver&) = delete;
    SimulatedDriver& operator=(const SimulatedDriver&) = delete;

    serial::CommError openComm(const std::string& name, std::uint16_t rxQueueSize,
                               std::uint16_t txQueueSize, int& id) override;
    serial::CommError buildCommDcb(const std::string& def, serial::Dcb& dcb) override;
    serial::CommError setCommState(int id, const serial::Dcb& dcb) override;
    serial::CommError escapeCommFunction(int id, serial::EscapeFunction function) override;
    serial::CommError writeComm(int id, const std::uint8_t* data, int n) override;
    serial::CommError readComm(int id, std::uint8_t* data, int n, int& taken) override;
    serial::CommError flushComm(int id, serial::Queue queue) override;
    serial::CommError closeComm(int id) override;
    platform::TimeNs transmitDoneAt(int id) const override;
    platform::TimeNs now() const override;

    // The line meets the conditions in word (serial::LineError bits): the next read reports
    // them.
    void injectLineError(std::uint16_t word);

    bool isOpen() const { return m_openId != 0; }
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
    // Brings both directions of the line up to now: the radio hears what has crossed, the
    // receive queue takes what has arrived.
    void catchUp();
    void scheduleDelivery();
    void radioSends(std::uint8_t b, platform::TimeNs sendAt);
    void radioVanishes(platform::TimeNs at);
    bool validId(int id) const { return id != 0 && id == m_openId; }
    void raise(std::uint16_t word);

    platform::Scheduler& m_scheduler;
    RadioModel& m_radio;
    platform::Scheduler::Handle m_delivery = 0;
    platform::TimeNs m_deliveryAt = 0;

    int m_openId = 0;
    int m_lastId = 0;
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
    bool m_goneToReport = false;  // the far end vanished while the port was open
    platform::TimeNs m_vanishAt = -1;
    bool m_vanished = false;

    std::vector<LineByte> m_sent;
    std::vector<LineByte> m_received;
};

}  // namespace radiosim
