#pragma once

#include <QString>
#include <QStringList>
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

// A driver for tests that records every call and can fail any of them with a given code.
// It has no far end: bytes "arrive" when the test puts them in with receive(), and sent
// bytes are kept in sent(). Its clock is the scheduler given (0 without one), and it keeps
// the transmit done-at time the way a line at 9600 baud would.
//
// The call log uses one line per call, the arguments as given:
//   "openComm COM1 512 700", "buildCommDcb COM1:9600,n,8,1", "setCommState 1",
//   "escapeCommFunction 1 5", "writeComm 1 41 42" (hex bytes), "readComm 1 129",
//   "getCommError 1", "flushComm 1 0", "closeComm 1".
class FakeCommDriver : public CommDriver {
public:
    enum class Call {
        OpenComm,
        BuildCommDcb,
        SetCommState,
        EscapeCommFunction,
        WriteComm,
        ReadComm,
        GetCommError,
        FlushComm,
        CloseComm,
    };
    static constexpr int kAlways = -1;

    struct Record {
        Call call;
        QString text;  // the log line
        platform::TimeNs at;
    };

    explicit FakeCommDriver(const platform::Scheduler* clock = nullptr) : m_clock(clock) {}

    // The next `times` calls of `call` (every later one with kAlways) return `code`. A failed
    // OpenComm opens nothing, a failed WriteComm queues nothing, a failed ReadComm delivers
    // up to -code waiting bytes (as a driver reports bytes it could still deliver), a failed
    // FlushComm discards nothing, a failed CloseComm still closes the port. GetCommError
    // cannot fail: set its word with setErrorWord().
    void fail(Call call, int code, int times = 1) { m_failures[call] = {code, times}; }
    // Fails only flushComm calls on the given queue.
    void failFlush(Queue queue, int code, int times = 1) { m_flushFailures[queue] = {code, times}; }
    void clearFailures() {
        m_failures.clear();
        m_flushFailures.clear();
    }

    // Bytes that have arrived on the line and wait in the receive queue.
    void receive(const std::vector<std::uint8_t>& bytes) {
        m_rx.insert(m_rx.end(), bytes.begin(), bytes.end());
    }
    std::size_t waiting() const { return m_rx.size(); }
    // What GetCommError reports next (it then clears it).
    void setErrorWord(std::uint16_t word) { m_errorWord = word; }
    // The identifier the next successful OpenComm returns (then counting up).
    void setNextId(int id) { m_nextId = id; }
    // The driver's own text that a failed openComm gives with code.
    void setOpenFailureText(int code, const QString& text) { m_failureTexts[code] = text; }

    const std::vector<Record>& records() const { return m_records; }
    QStringList log() const {
        QStringList out;
        for (const auto& r : m_records) {
            out << r.text;
        }
        return out;
    }
    // Log lines of one kind of call only.
    QStringList log(Call call) const {
        QStringList out;
        for (const auto& r : m_records) {
            if (r.call == call) {
                out << r.text;
            }
        }
        return out;
    }
    void clearLog() { m_records.clear(); }

    const std::vector<std::uint8_t>& sent() const { return m_sent; }
    // Bytes queued and not yet discarded by a transmit flush.
    const std::vector<std::uint8_t>& txQueue() const { return m_tx; }
    bool isOpen(int id) const { return m_open.count(id) != 0; }
    bool anyOpen() const { return !m_open.empty(); }
    // Line states by the last EscapeCommFunction (false until set).
    bool rts() const { return m_rts; }
    bool dtr() const { return m_dtr; }

    OpenResult openComm(const std::string& name, std::uint16_t rxQueueSize,
                        std::uint16_t txQueueSize) override {
        note(Call::OpenComm, QStringLiteral("openComm %1 %2 %3")
                                 .arg(QString::fromStdString(name))
                                 .arg(rxQueueSize)
                                 .arg(txQueueSize));
        int code = 0;
        if (failing(Call::OpenComm, code)) {
            const auto text = m_failureTexts.find(code);
            return {code, text == m_failureTexts.end() ? QString() : text->second};
        }
        const int id = m_nextId++;
        m_open[id] = true;
        return {id, {}};
    }

    int buildCommDcb(const std::string& def, Dcb& dcb) override {
        note(Call::BuildCommDcb, QStringLiteral("buildCommDcb ") + QString::fromStdString(def));
        int code = 0;
        if (failing(Call::BuildCommDcb, code)) {
            return code;
        }
        return buildDcbFromText(def, dcb);
    }

    int setCommState(int id, const Dcb& dcb) override {
        note(Call::SetCommState, QStringLiteral("setCommState %1").arg(id));
        int code = 0;
        if (failing(Call::SetCommState, code)) {
            return code;
        }
        if (!isOpen(id)) {
            return OpenFailure::kNotOpen;
        }
        m_dcb = dcb;
        return 0;
    }

    int escapeCommFunction(int id, EscapeFunction function) override {
        note(Call::EscapeCommFunction,
             QStringLiteral("escapeCommFunction %1 %2").arg(id).arg(static_cast<int>(function)));
        int code = 0;
        if (failing(Call::EscapeCommFunction, code)) {
            return code;
        }
        if (!isOpen(id)) {
            return OpenFailure::kNotOpen;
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
        return 0;
    }

    int writeComm(int id, const std::uint8_t* data, int n) override {
        QString text = QStringLiteral("writeComm %1").arg(id);
        for (int i = 0; i < n; ++i) {
            text += QStringLiteral(" %1").arg(data[i], 2, 16, QLatin1Char('0')).toUpper();
        }
        note(Call::WriteComm, text);
        int code = 0;
        if (failing(Call::WriteComm, code)) {
            return code;
        }
        if (!isOpen(id)) {
            return OpenFailure::kNotOpen;
        }
        m_sent.insert(m_sent.end(), data, data + n);
        m_tx.insert(m_tx.end(), data, data + n);
        m_doneAt = std::max(now(), m_doneAt) + n * kByteTimeNs;
        return n;
    }

    int readComm(int id, std::uint8_t* data, int n) override {
        note(Call::ReadComm, QStringLiteral("readComm %1 %2").arg(id).arg(n));
        int code = 0;
        if (failing(Call::ReadComm, code)) {
            take(data, std::min(-code, n));
            return code;
        }
        if (!isOpen(id)) {
            return OpenFailure::kNotOpen;
        }
        return take(data, n);
    }

    std::uint16_t getCommError(int id) override {
        note(Call::GetCommError, QStringLiteral("getCommError %1").arg(id));
        const std::uint16_t w = m_errorWord;
        m_errorWord = 0;
        return w;
    }

    int flushComm(int id, Queue queue) override {
        note(Call::FlushComm,
             QStringLiteral("flushComm %1 %2").arg(id).arg(static_cast<int>(queue)));
        int code = 0;
        if (failing(Call::FlushComm, code) || failingFlush(queue, code)) {
            return code;
        }
        if (!isOpen(id)) {
            return OpenFailure::kNotOpen;
        }
        if (queue == Queue::Transmit) {
            m_tx.clear();
            m_doneAt = now();
        } else {
            m_rx.clear();
        }
        return 0;
    }

    int closeComm(int id) override {
        note(Call::CloseComm, QStringLiteral("closeComm %1").arg(id));
        const bool wasOpen = m_open.erase(id) != 0;
        int code = 0;
        if (failing(Call::CloseComm, code)) {
            return code;
        }
        return wasOpen ? 0 : OpenFailure::kNotOpen;
    }

    platform::TimeNs transmitDoneAt(int id) const override {
        (void)id;
        return m_doneAt;
    }
    platform::TimeNs now() const override { return m_clock ? m_clock->now() : 0; }

    const Dcb& appliedDcb() const { return m_dcb; }

private:
    struct Failure {
        int code;
        int times;
    };

    void note(Call call, const QString& text) { m_records.push_back({call, text, now()}); }

    template <class Key>
    static bool consume(std::map<Key, Failure>& failures, Key key, int& code) {
        auto it = failures.find(key);
        if (it == failures.end() || it->second.times == 0) {
            return false;
        }
        code = it->second.code;
        if (it->second.times > 0) {
            --it->second.times;
        }
        return true;
    }
    bool failing(Call call, int& code) { return consume(m_failures, call, code); }
    bool failingFlush(Queue queue, int& code) { return consume(m_flushFailures, queue, code); }

    int take(std::uint8_t* data, int n) {
        int taken = 0;
        while (taken < n && !m_rx.empty()) {
            data[taken++] = m_rx.front();
            m_rx.pop_front();
        }
        return taken;
    }

    const platform::Scheduler* m_clock;
    std::map<Call, Failure> m_failures;
    std::map<Queue, Failure> m_flushFailures;
    std::map<int, QString> m_failureTexts;
    std::deque<std::uint8_t> m_rx;
    std::vector<std::uint8_t> m_sent;
    std::vector<std::uint8_t> m_tx;
    std::vector<Record> m_records;
    std::map<int, bool> m_open;
    std::uint16_t m_errorWord = 0;
    int m_nextId = 1;
    Dcb m_dcb{};
    bool m_rts = false;
    bool m_dtr = false;
    platform::TimeNs m_doneAt = 0;
};

}  // namespace serial::testing
