#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/Scheduler.h"
#include "serial/CommDcb.h"
#include "serial/CommDriver.h"

namespace serial::testing {

// A line for tests with no far end: bytes "arrive" when the test puts them in with receive(),
// and sent bytes are kept in sent(). Its clock is the scheduler given (0 without one), and it
// keeps the transmit done-at time the way a line at 9600 baud would. Calls on an identifier it
// did not hand out fail. The tests' FaultyDriver in front of it notes the calls and fails them.
class FakeCommDriver : public CommDriver {
public:
    explicit FakeCommDriver(const platform::Scheduler* clock = nullptr) : m_clock(clock) {}

    // Bytes that have arrived on the line and wait in the receive queue.
    void receive(const std::vector<std::uint8_t>& bytes) {
        m_rx.insert(m_rx.end(), bytes.begin(), bytes.end());
    }
    std::size_t waiting() const { return m_rx.size(); }
    // The identifier the next successful OpenComm returns (then counting up).
    void setNextId(int id) { m_nextId = id; }

    const std::vector<std::uint8_t>& sent() const { return m_sent; }
    // Bytes queued and not yet discarded by a transmit flush.
    const std::vector<std::uint8_t>& txQueue() const { return m_tx; }
    bool isOpen(int id) const { return m_open.count(id) != 0; }
    bool anyOpen() const { return !m_open.empty(); }
    // Line states by the last EscapeCommFunction (false until set).
    bool rts() const { return m_rts; }
    bool dtr() const { return m_dtr; }
    const Dcb& appliedDcb() const { return m_dcb; }

    CommError openComm(const std::string& name, std::uint16_t rxQueueSize,
                       std::uint16_t txQueueSize, int& id) override {
        (void)name;
        (void)rxQueueSize;
        (void)txQueueSize;
        id = m_nextId++;
        m_open[id] = true;
        return {};
    }
    CommError buildCommDcb(const std::string& def, Dcb& dcb) override {
        return buildDcbFromText(def, dcb);
    }
    CommError setCommState(int id, const Dcb& dcb) override {
        if (!isOpen(id)) {
            return CommError::notOpen();
        }
        m_dcb = dcb;
        return {};
    }
    CommError escapeCommFunction(int id, EscapeFunction function) override {
        if (!isOpen(id)) {
            return CommError::notOpen();
        }
        switch (function) {
            case EscapeFunction::SetRts:
                m_rts = true;
                break;
            case EscapeFunction::ClearRts:
                m_rts = false;
                break;
            case EscapeFunction::SetDtr:
                m_dtr = true;
                break;
            case EscapeFunction::ClearDtr:
                m_dtr = false;
                break;
        }
        return {};
    }
    CommError writeComm(int id, const std::uint8_t* data, int n) override {
        if (!isOpen(id)) {
            return CommError::notOpen();
        }
        m_sent.insert(m_sent.end(), data, data + n);
        m_tx.insert(m_tx.end(), data, data + n);
        m_doneAt = std::max(now(), m_doneAt) + n * kByteTimeNs;
        return {};
    }
    CommError readComm(int id, std::uint8_t* data, int n, int& taken) override {
        taken = 0;
        if (!isOpen(id)) {
            return CommError::notOpen();
        }
        while (taken < n && !m_rx.empty()) {
            data[taken++] = m_rx.front();
            m_rx.pop_front();
        }
        return {};
    }
    CommError flushComm(int id, Queue queue) override {
        if (!isOpen(id)) {
            return CommError::notOpen();
        }
        if (queue == Queue::Transmit) {
            m_tx.clear();
            m_doneAt = now();
        } else {
            m_rx.clear();
        }
        return {};
    }
    CommError closeComm(int id) override {
        return m_open.erase(id) != 0 ? CommError() : CommError::notOpen();
    }

    platform::TimeNs transmitDoneAt(int id) const override {
        (void)id;
        return m_doneAt;
    }
    platform::TimeNs now() const override { return m_clock ? m_clock->now() : 0; }

private:
    const platform::Scheduler* m_clock;
    std::deque<std::uint8_t> m_rx;
    std::vector<std::uint8_t> m_sent;
    std::vector<std::uint8_t> m_tx;
    std::map<int, bool> m_open;
    int m_nextId = 1;
    Dcb m_dcb{};
    bool m_rts = false;
    bool m_dtr = false;
    platform::TimeNs m_doneAt = 0;
};

}  // namespace serial::testing
