#include "SimulatedDriver.h"

#include "serial/CommDcb.h"

#include <algorithm>

namespace radiosim {

using platform::TimeNs;
using serial::kByteTimeNs;

SimulatedDriver::SimulatedDriver(platform::Scheduler& scheduler, RadioModel& radio)
    : m_scheduler(scheduler), m_radio(radio) {
    m_radio.setSender([this](std::uint8_t b, TimeNs at) { radioSends(b, at); });
    m_radio.setVanishHandler([this](TimeNs at) { radioVanishes(at); });
}

SimulatedDriver::~SimulatedDriver() {
    m_scheduler.cancel(m_delivery);
    m_radio.setSender(nullptr);
    m_radio.setVanishHandler(nullptr);
}

// ---- the line

void SimulatedDriver::catchUp() {
    const TimeNs now = m_scheduler.now();
    while (!m_tx.empty() && m_tx.front().end <= now) {
        const TxByte b = m_tx.front();
        m_tx.pop_front();
        m_sent.push_back({b.end, b.byte});
        m_radio.receive(b.byte, b.end);
    }
    while (!m_rxLine.empty() && m_rxLine.front().arrival <= now) {
        const RxByte b = m_rxLine.front();
        m_rxLine.pop_front();
        m_received.push_back({b.arrival, b.byte});
        if (!isOpen()) {
            continue;
        }
        if (m_rxQueue.size() >= m_rxSize) {
            raise(serial::CommError::kRxOverflow);
        } else {
            m_rxQueue.push_back(b.byte);
        }
    }
    if (!m_vanished && m_vanishAt >= 0 && m_vanishAt <= now) {
        m_vanished = true;
        if (isOpen()) {
            raise(kCablePulledErrorWord);
        }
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
    if (next < 0 || (m_delivery != 0 && m_deliveryAt <= next)) {
        return;
    }
    m_scheduler.cancel(m_delivery);
    m_deliveryAt = next;
    m_delivery = m_scheduler.schedule(std::max<TimeNs>(0, next - m_scheduler.now()), [this] {
        m_delivery = 0;
        catchUp();
    });
}

void SimulatedDriver::radioSends(std::uint8_t b, TimeNs sendAt) {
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
    m_errorWord |= word;
    m_errorReported = false;
}

// ---- bookkeeping

bool SimulatedDriver::failing(Call call, int& code) {
    const auto it = m_failures.find(call);
    if (it == m_failures.end()) {
        return false;
    }
    code = it->second.code;
    if (it->second.times > 0 && --it->second.times == 0) {
        m_failures.erase(it);
    }
    return true;
}

int SimulatedDriver::record(Call call, int arg, int result) {
    m_calls.push_back({m_scheduler.now(), call, arg, result});
    return result;
}

void SimulatedDriver::failCall(Call call, int code, int times) {
    if (times == 0) {
        m_failures.erase(call);
        return;
    }
    m_failures[call] = {code, times};
}

void SimulatedDriver::clearFailures() {
    m_failures.clear();
}

void SimulatedDriver::injectCommError(std::uint16_t word) {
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

serial::OpenResult SimulatedDriver::openComm(const std::string& name, std::uint16_t rxQueueSize,
                                             std::uint16_t txQueueSize) {
    catchUp();
    int code = 0;
    if (failing(Call::OpenComm, code)) {
        return {record(Call::OpenComm, -1, code), {}};
    }
    if (name != "COM1" && name != "COM2" && name != "COM3" && name != "COM4") {
        return {record(Call::OpenComm, -1, serial::OpenFailure::kBadId), {}};
    }
    if (isOpen()) {
        return {record(Call::OpenComm, -1, serial::OpenFailure::kAlreadyOpen), {}};
    }
    m_openId = ++m_lastId;
    m_openName = name;
    m_rxSize = rxQueueSize;
    m_txSize = txQueueSize;
    m_rxQueue.clear();
    m_errorWord = 0;
    m_errorReported = false;
    m_dcbApplied = false;
    return {record(Call::OpenComm, -1, m_openId), {}};
}

int SimulatedDriver::buildCommDcb(const std::string& def, serial::Dcb& dcb) {
    int code = 0;
    if (failing(Call::BuildCommDcb, code)) {
        return record(Call::BuildCommDcb, -1, code);
    }
    return record(Call::BuildCommDcb, -1, serial::buildDcbFromText(def, dcb));
}

int SimulatedDriver::setCommState(int id, const serial::Dcb& dcb) {
    int code = 0;
    if (failing(Call::SetCommState, code)) {
        return record(Call::SetCommState, -1, code);
    }
    if (!validId(id)) {
        return record(Call::SetCommState, -1, serial::OpenFailure::kNotOpen);
    }
    m_dcb = dcb;
    m_dcbApplied = true;
    return record(Call::SetCommState, -1, 0);
}

int SimulatedDriver::escapeCommFunction(int id, serial::EscapeFunction function) {
    catchUp();
    const int arg = static_cast<int>(function);
    int code = 0;
    if (failing(Call::EscapeCommFunction, code)) {
        return record(Call::EscapeCommFunction, arg, code);
    }
    if (!validId(id)) {
        return record(Call::EscapeCommFunction, arg, serial::OpenFailure::kNotOpen);
    }
    const TimeNs now = m_scheduler.now();
    switch (function) {
        case serial::EscapeFunction::SetDtr:
            m_radio.setDtr(true, now);
            // A radio without power sends nothing more; a byte already on its way arrives.
            while (!m_rxLine.empty() && m_rxLine.back().start >= now) {
                m_rxLine.pop_back();
            }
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
    return record(Call::EscapeCommFunction, arg, 0);
}

int SimulatedDriver::writeComm(int id, const std::uint8_t* data, int n) {
    catchUp();
    int code = 0;
    if (failing(Call::WriteComm, code)) {
        return record(Call::WriteComm, n, code);
    }
    if (!validId(id)) {
        return record(Call::WriteComm, n, serial::OpenFailure::kNotOpen);
    }
    const TimeNs now = m_scheduler.now();
    for (int i = 0; i < n; ++i) {
        const TimeNs start = std::max(now, m_txLineFree);
        m_txLineFree = start + kByteTimeNs;
        m_tx.push_back({data[i], start, m_txLineFree});
    }
    scheduleDelivery();
    return record(Call::WriteComm, n, n);
}

int SimulatedDriver::readComm(int id, std::uint8_t* data, int n) {
    catchUp();
    int code = 0;
    if (failing(Call::ReadComm, code)) {
        return record(Call::ReadComm, n, code);
    }
    if (!validId(id)) {
        return record(Call::ReadComm, n, serial::OpenFailure::kNotOpen);
    }
    int taken = 0;
    while (taken < n && !m_rxQueue.empty()) {
        data[taken++] = m_rxQueue.front();
        m_rxQueue.pop_front();
    }
    if (m_errorWord != 0 && !m_errorReported) {
        m_errorReported = true;
        return record(Call::ReadComm, n, taken > 0 ? -taken : -1);
    }
    return record(Call::ReadComm, n, taken);
}

std::uint16_t SimulatedDriver::getCommError(int id) {
    catchUp();
    if (!validId(id)) {
        record(Call::GetCommError, -1, 0);
        return 0;
    }
    const std::uint16_t word = m_errorWord;
    m_errorWord = 0;
    m_errorReported = false;
    record(Call::GetCommError, -1, word);
    return word;
}

int SimulatedDriver::flushComm(int id, serial::Queue queue) {
    catchUp();
    const Call call = queue == serial::Queue::Transmit ? Call::FlushTransmit : Call::FlushReceive;
    const int arg = static_cast<int>(queue);
    int code = 0;
    if (failing(call, code)) {
        return record(call, arg, code);
    }
    if (!validId(id)) {
        return record(call, arg, serial::OpenFailure::kNotOpen);
    }
    if (queue == serial::Queue::Transmit) {
        // A byte already started goes out whole; the rest never reaches the line.
        const TimeNs now = m_scheduler.now();
        while (!m_tx.empty() && m_tx.back().start > now) {
            m_tx.pop_back();
        }
        m_txLineFree = m_tx.empty() ? std::min(m_txLineFree, now) : m_tx.back().end;
    } else {
        m_rxQueue.clear();
    }
    return record(call, arg, 0);
}

int SimulatedDriver::closeComm(int id) {
    catchUp();
    int code = 0;
    if (failing(Call::CloseComm, code)) {
        return record(Call::CloseComm, -1, code);
    }
    if (!validId(id)) {
        return record(Call::CloseComm, -1, serial::OpenFailure::kNotOpen);
    }
    const TimeNs now = m_scheduler.now();
    while (!m_tx.empty() && m_tx.back().start > now) {
        m_tx.pop_back();
    }
    m_txLineFree = m_tx.empty() ? std::min(m_txLineFree, now) : m_tx.back().end;
    m_rxQueue.clear();
    m_openId = 0;
    m_openName.clear();
    return record(Call::CloseComm, -1, 0);
}

TimeNs SimulatedDriver::transmitDoneAt(int id) const {
    (void)id;
    return m_txLineFree;
}

TimeNs SimulatedDriver::now() const {
    return m_scheduler.now();
}

}  // namespace radiosim
