/*
 * Plays a serial line between a program and a RadioModel by giving each byte a start and an end
 * time on the scheduler's clock. Writes fill m_tx and the radio's answers fill m_rxLine; catchUp
 * moves whatever is due by now to the radio or to the receive queue. It runs from a scheduled
 * callback and at the start of the driver calls that depend on the line, so those calls see the
 * line as it stands at that moment. Errors and the loss of the far end are kept until a read
 * reports them.
 */
#include "SimulatedDriver.h"

#include "serial/CommDcb.h"

#include <algorithm>
#include <utility>

namespace radiosim {

using platform::TimeNs;
using serial::kByteTimeNs;

SimulatedDriver::SimulatedDriver(platform::Scheduler& scheduler, RadioModel& radio)
    : m_scheduler(scheduler), m_radio(radio) {
    m_radio.setSender([this](std::uint8_t b, TimeNs at) { radioSends(b, at); });
    m_radio.setVanishHandler([this](TimeNs at) { radioVanishes(at); });
}

// The pending callback and both handlers in the radio hold this pointer, so they must go before
// the object does. The scheduler and the radio have to outlive the driver, since both are used
// here.
SimulatedDriver::~SimulatedDriver() {
    m_scheduler.cancel(m_delivery);
    m_radio.setSender(nullptr);
    m_radio.setVanishHandler(nullptr);
}

// ---- the line

void SimulatedDriver::catchUp() {
    const TimeNs now = m_scheduler.now();
    while (!m_tx.empty() && m_tx.front().end <= now) {
        // Copied and removed first, because receive may answer at once through radioSends, which
        // looks at m_tx again to plan the next delivery.
        const TxByte b = m_tx.front();
        m_tx.pop_front();
        m_sent.push_back({b.end, b.byte});
        m_radio.receive(b.byte, b.end);
    }
    while (!m_rxLine.empty() && m_rxLine.front().arrival <= now) {
        const RxByte b = m_rxLine.front();
        m_rxLine.pop_front();
        // Logged before the checks below, so bytes that meet a closed port or a full queue are
        // still in the record.
        m_received.push_back({b.arrival, b.byte});
        if (!isOpen()) {
            continue;
        }
        if (m_rxQueue.size() >= m_rxSize) {
            raise(serial::LineError::kRxOverflow);
        } else {
            m_rxQueue.push_back(b.byte);
        }
    }
    // Comes after the arrivals, so the radio's last bytes are queued before the loss is noted.
    // With the port closed at that moment, the loss is never reported.
    if (!m_vanished && m_vanishAt >= 0 && m_vanishAt <= now) {
        m_vanished = true;
        m_goneToReport = isOpen();
    }
    scheduleDelivery();
}

// One callback at a time, for the next byte to finish in either direction, so the radio
// hears each byte at its time and the receive queue fills at its time even when the program
// makes no driver call meanwhile.
void SimulatedDriver::scheduleDelivery() {
    TimeNs next = -1;
    if (!m_tx.empty()) {
        next = m_tx.front().end;
    }
    if (!m_rxLine.empty() && (next < 0 || m_rxLine.front().arrival < next)) {
        next = m_rxLine.front().arrival;
    }
    if (!m_vanished && m_vanishAt >= 0 && (next < 0 || m_vanishAt < next)) {
        next = m_vanishAt;
    }
    // A callback already due at or before next is kept. It may come early, for instance after a
    // flush removed bytes; catchUp then finds nothing due and plans again.
    if (next < 0 || (m_delivery != 0 && m_deliveryAt <= next)) {
        return;
    }
    m_scheduler.cancel(m_delivery);
    m_deliveryAt = next;
    m_delivery = m_scheduler.schedule(std::max<TimeNs>(0, next - m_scheduler.now()), [this] {
        // Cleared before catchUp, or scheduleDelivery would take this running callback for a
        // pending one and plan no further delivery.
        m_delivery = 0;
        catchUp();
    });
}

void SimulatedDriver::radioSends(std::uint8_t b, TimeNs sendAt) {
    // With a byte time of T on an idle line, two bytes sent at 0 start at 0 and T and arrive at T
    // and 2T.
    const TimeNs start = std::max(sendAt, m_rxLineFree);
    m_rxLineFree = start + kByteTimeNs;
    m_rxLine.push_back({b, start, m_rxLineFree});
    scheduleDelivery();
}

void SimulatedDriver::radioVanishes(TimeNs at) {
    // What it sent before still crosses the line before the far end is gone.
    m_vanishAt = std::max(at, m_rxLineFree);
    scheduleDelivery();
}

void SimulatedDriver::raise(std::uint16_t word) {
    // Conditions add up until a read takes them, so two that occur between reads come out in one
    // report.
    m_errorWord |= word;
}

// ---- bookkeeping

void SimulatedDriver::injectLineError(std::uint16_t word) {
    catchUp();
    raise(word);
}

int SimulatedDriver::receiveQueued() {
    catchUp();
    return static_cast<int>(m_rxQueue.size());
}

int SimulatedDriver::transmitQueued() {
    catchUp();
    return static_cast<int>(m_tx.size());
}

// ---- driver calls

serial::CommError SimulatedDriver::openComm(const std::string& name, std::uint16_t rxQueueSize,
                                            std::uint16_t txQueueSize, int& id) {
    // Bytes that arrived while the port was closed are dropped here; left until after the open,
    // they would land in the new port's queue.
    catchUp();
    if (name != "COM1" && name != "COM2" && name != "COM3" && name != "COM4") {
        return serial::CommError(serial::CommError::Code::NotFound);
    }
    if (isOpen()) {
        return serial::CommError(serial::CommError::Code::Busy,
                                 QStringLiteral("the simulated radio is already on a port"));
    }
    m_openId = ++m_lastId;
    m_rxSize = rxQueueSize;
    m_txSize = txQueueSize;
    m_rxQueue.clear();
    m_errorWord = 0;
    m_goneToReport = false;
    m_dcbApplied = false;
    id = m_openId;
    return {};
}

serial::CommError SimulatedDriver::buildCommDcb(const std::string& def, serial::Dcb& dcb) {
    return serial::buildDcbFromText(def, dcb);
}

serial::CommError SimulatedDriver::setCommState(int id, const serial::Dcb& dcb) {
    if (!validId(id)) {
        return serial::CommError::notOpen();
    }
    // The settings are stored and do not change the pace: both directions use kByteTimeNs whatever
    // the DCB says.
    m_dcb = dcb;
    m_dcbApplied = true;
    return {};
}

serial::CommError SimulatedDriver::escapeCommFunction(int id, serial::EscapeFunction function) {
    // The radio must hear the bytes that finished earlier before its control lines change.
    catchUp();
    if (!validId(id)) {
        return serial::CommError::notOpen();
    }
    const TimeNs now = m_scheduler.now();
    switch (function) {
        case serial::EscapeFunction::SetDtr:
            m_radio.setDtr(true, now);
            // A radio without power sends nothing more; a byte already on its way arrives.
            while (!m_rxLine.empty() && m_rxLine.back().start >= now) {
                m_rxLine.pop_back();
            }
            // The line time has to shrink with the dropped bytes, or the next answer would wait
            // behind bytes that never go out.
            m_rxLineFree = m_rxLine.empty() ? now : m_rxLine.back().arrival;
            break;
        case serial::EscapeFunction::ClearDtr:
            m_radio.setDtr(false, now);
            break;
        case serial::EscapeFunction::SetRts:
            m_radio.setRts(true, now);
            break;
        case serial::EscapeFunction::ClearRts:
            m_radio.setRts(false, now);
            break;
    }
    return {};
}

serial::CommError SimulatedDriver::writeComm(int id, const std::uint8_t* data, int n) {
    catchUp();
    if (!validId(id)) {
        return serial::CommError::notOpen();
    }
    const TimeNs now = m_scheduler.now();
    for (int i = 0; i < n; ++i) {
        // A write queues behind what is still going out, and an idle line starts at now, not at
        // the earlier time it became free.
        const TimeNs start = std::max(now, m_txLineFree);
        m_txLineFree = start + kByteTimeNs;
        m_tx.push_back({data[i], start, m_txLineFree});
    }
    scheduleDelivery();
    return {};
}

serial::CommError SimulatedDriver::readComm(int id, std::uint8_t* data, int n, int& taken) {
    catchUp();
    taken = 0;
    if (!validId(id)) {
        return serial::CommError::notOpen();
    }
    while (taken < n && !m_rxQueue.empty()) {
        data[taken++] = m_rxQueue.front();
        m_rxQueue.pop_front();
    }
    // The bytes already copied stay valid alongside the error, with taken giving their number. A
    // line error goes first; a vanished far end then waits for the next read.
    if (m_errorWord != 0) {
        const std::uint16_t word = std::exchange(m_errorWord, 0);
        return serial::CommError::line(word);
    }
    if (m_goneToReport) {
        m_goneToReport = false;
        return serial::CommError(serial::CommError::Code::Gone,
                                 QStringLiteral("the simulated radio went away"));
    }
    return {};
}

serial::CommError SimulatedDriver::flushComm(int id, serial::Queue queue) {
    catchUp();
    if (!validId(id)) {
        return serial::CommError::notOpen();
    }
    if (queue == serial::Queue::Transmit) {
        // A byte already started goes out whole; the rest never reaches the line.
        const TimeNs now = m_scheduler.now();
        // Starts rise along the queue, so removal from the back stops at the byte under way. Three
        // bytes written to an idle line and flushed in the same instant leave the first, whose
        // start equals now.
        while (!m_tx.empty() && m_tx.back().start > now) {
            m_tx.pop_back();
        }
        m_txLineFree = m_tx.empty() ? std::min(m_txLineFree, now) : m_tx.back().end;
    } else {
        // Clears what has arrived; bytes still crossing the line reach the queue later.
        m_rxQueue.clear();
    }
    return {};
}

serial::CommError SimulatedDriver::closeComm(int id) {
    catchUp();
    if (!validId(id)) {
        return serial::CommError::notOpen();
    }
    const TimeNs now = m_scheduler.now();
    while (!m_tx.empty() && m_tx.back().start > now) {
        m_tx.pop_back();
    }
    // A byte under way stays in m_tx and still reaches the radio after the close, and a reopened
    // port sends behind it.
    m_txLineFree = m_tx.empty() ? std::min(m_txLineFree, now) : m_tx.back().end;
    m_rxQueue.clear();
    m_openId = 0;
    return {};
}

TimeNs SimulatedDriver::transmitDoneAt(int id) const {
    (void)id;
    // A time at or before now means the line is idle. The value is the same for any id.
    return m_txLineFree;
}

TimeNs SimulatedDriver::now() const {
    return m_scheduler.now();
}

}  // namespace radiosim
