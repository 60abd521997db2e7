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
//   "OpenComm COM1 512 700", "BuildCommDCB COM1:9600,n,8,1", "SetCommState 1",
//   "EscapeCommFunction 1 5", "WriteComm 1 41 42" (hex bytes), "ReadComm 1 129",
//   "GetCommError 1", "FlushComm 1 0", "CloseComm 1".
class FakeCommDriver : public CommDriver {
public:
    enum class Call {
        OpenComm,
        BuildCommDCB,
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
    // Fails only FlushComm calls on the given queue.
    void failFlush(int queue, int code, int times = 1) { m_flushFailures[queue] = {code, times}; }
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
    // Text for OpenFailureText(code).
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

    int OpenComm(const std::string& name, std::uint16_t rxQueueSize,
                 std::uint16_t txQueueSize) override {
        Log(Call::OpenComm, QStringLiteral("OpenComm %1 %2 %3")
                                .arg(QString::fromStdString(name))
                                .arg(rxQueueSize)
                                .arg(txQueueSize));
        int code = 0;
        if (Failing(Call::OpenComm, code)) {
            return code;
        }
        const int id = m_nextId++;
        m_open[id] = true;
        return id;
    }

    int BuildCommDCB(const std::string& def, Dcb& dcb) override {
        Log(Call::BuildCommDCB, QStringLiteral("BuildCommDCB ") + QString::fromStdString(def));
        int code = 0;
        if (Failing(Call::BuildCommDCB, code)) {
            return code;
        }
        return BuildDcbFromText(def, dcb);
    }

    int SetCommState(int id, const Dcb& dcb) override {
        Log(Call::SetCommState, QStringLiteral("SetCommState %1").arg(id));
        int code = 0;
        if (Failing(Call::SetCommState, code)) {
            return code;
        }
        if (!isOpen(id)) {
            return IE_NOPEN;
        }
        m_dcb = dcb;
        return 0;
    }

    int EscapeCommFunction(int id, int function) override {
        Log(Call::EscapeCommFunction,
            QStringLiteral("EscapeCommFunction %1 %2").arg(id).arg(function));
        int code = 0;
        if (Failing(Call::EscapeCommFunction, code)) {
            return code;
        }
        if (!isOpen(id)) {
            return IE_NOPEN;
        }
        switch (function) {
            case SETRTS:
                m_rts = true;
                break;
            case CLRRTS:
                m_rts = false;
                break;
            case SETDTR:
                m_dtr = true;
                break;
            case CLRDTR:
                m_dtr = false;
                break;
            default:
                return -1;
        }
        return 0;
    }

    int WriteComm(int id, const std::uint8_t* data, int n) override {
        QString text = QStringLiteral("WriteComm %1").arg(id);
        for (int i = 0; i < n; ++i) {
            text += QStringLiteral(" %1").arg(data[i], 2, 16, QLatin1Char('0')).toUpper();
        }
        Log(Call::WriteComm, text);
        int code = 0;
        if (Failing(Call::WriteComm, code)) {
            return code;
        }
        if (!isOpen(id)) {
            return IE_NOPEN;
        }
        m_sent.insert(m_sent.end(), data, data + n);
        m_tx.insert(m_tx.end(), data, data + n);
        m_doneAt = std::max(Now(), m_doneAt) + n * kByteTimeNs;
        return n;
    }

    int ReadComm(int id, std::uint8_t* data, int n) override {
        Log(Call::ReadComm, QStringLiteral("ReadComm %1 %2").arg(id).arg(n));
        int code = 0;
        if (Failing(Call::ReadComm, code)) {
            Take(data, std::min(-code, n));
            return code;
        }
        if (!isOpen(id)) {
            return IE_NOPEN;
        }
        return Take(data, n);
    }

    std::uint16_t GetCommError(int id) override {
        Log(Call::GetCommError, QStringLiteral("GetCommError %1").arg(id));
        const std::uint16_t w = m_errorWord;
        m_errorWord = 0;
        return w;
    }

    int FlushComm(int id, int queue) override {
        Log(Call::FlushComm, QStringLiteral("FlushComm %1 %2").arg(id).arg(queue));
        int code = 0;
        if (Failing(Call::FlushComm, code) || FailingFlush(queue, code)) {
            return code;
        }
        if (!isOpen(id)) {
            return IE_NOPEN;
        }
        if (queue == TransmitQueue) {
            m_tx.clear();
            m_doneAt = Now();
        } else if (queue == ReceiveQueue) {
            m_rx.clear();
        } else {
            return -1;
        }
        return 0;
    }

    int CloseComm(int id) override {
        Log(Call::CloseComm, QStringLiteral("CloseComm %1").arg(id));
        const bool wasOpen = m_open.erase(id) != 0;
        int code = 0;
        if (Failing(Call::CloseComm, code)) {
            return code;
        }
        return wasOpen ? 0 : IE_NOPEN;
    }

    platform::TimeNs TransmitDoneAt(int id) const override {
        (void)id;
        return m_doneAt;
    }
    platform::TimeNs Now() const override { return m_clock ? m_clock->now() : 0; }

    QString OpenFailureText(int code) const override {
        const auto it = m_failureTexts.find(code);
        return it == m_failureTexts.end() ? QString() : it->second;
    }

    const Dcb& appliedDcb() const { return m_dcb; }

private:
    struct Failure {
        int code;
        int times;
    };

    void Log(Call call, const QString& text) { m_records.push_back({call, text, Now()}); }

    template <class Key>
    static bool Consume(std::map<Key, Failure>& failures, Key key, int& code) {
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
    bool Failing(Call call, int& code) { return Consume(m_failures, call, code); }
    bool FailingFlush(int queue, int& code) { return Consume(m_flushFailures, queue, code); }

    int Take(std::uint8_t* data, int n) {
        int taken = 0;
        while (taken < n && !m_rx.empty()) {
            data[taken++] = m_rx.front();
            m_rx.pop_front();
        }
        return taken;
    }

    const platform::Scheduler* m_clock;
    std::map<Call, Failure> m_failures;
    std::map<int, Failure> m_flushFailures;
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
