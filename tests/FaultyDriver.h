#pragma once

// The one fault-injecting driver of the tests: it stands in front of any driver (the simulated
// radio's, the tests' fake line, the QSerialPort driver), as the line trace does, notes every
// call that passes with its time, and makes the calls a test names fail.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "serial/ForwardingCommDriver.h"

namespace testing {

// The call log uses one line per call, the arguments as given:
//   "openComm COM1 512 700", "buildCommDcb COM1:9600,n,8,1", "setCommState 1",
//   "escapeCommFunction 1 5", "writeComm 1 41 42" (hex bytes), "readComm 1 129",
//   "flushComm 1 0", "closeComm 1".
class FaultyDriver : public serial::ForwardingCommDriver {
public:
    enum class Call {
        OpenComm,
        BuildCommDcb,
        SetCommState,
        EscapeCommFunction,
        WriteComm,
        ReadComm,
        FlushComm,
        CloseComm,
    };
    static constexpr int kAlways = -1;

    struct Record {
        Call call;
        QString text;  // the log line
        platform::TimeNs at;
        QByteArray bytes;  // what a writeComm call carried
    };

    // Runs as each call is noted, before it is failed or passed on, so a test can look at
    // the window at the moment a line is switched.
    std::function<void(const Record&)> onCall;

    explicit FaultyDriver(serial::CommDriver& inner) : ForwardingCommDriver(inner) {}

    // An error of the kind a driver reports for a call that went wrong.
    static serial::CommError refused(serial::CommError::Code code = serial::CommError::Code::Other,
                                     const QString& text = {}) {
        return serial::CommError(code, text);
    }

    // The next `times` calls of `call` (every later one with kAlways) fail with error and do
    // nothing else: the driver behind never hears of them (a failed read delivers nothing;
    // see failRead).
    void fail(Call call, serial::CommError error = refused(), int times = 1) {
        m_failures[call] = {std::move(error), times, 0};
    }
    // Fails only flushComm calls of the given queue.
    void failFlush(serial::Queue queue, serial::CommError error = refused(), int times = 1) {
        m_flushFailures[queue] = {std::move(error), times, 0};
    }
    // The next `times` reads fail with error after taking up to `deliver` waiting bytes from
    // the driver behind, as a driver that reports bytes it could still deliver.
    void failRead(serial::CommError error, int deliver, int times = 1) {
        m_failures[Call::ReadComm] = {std::move(error), times, deliver};
    }
    void clearFailures() {
        m_failures.clear();
        m_flushFailures.clear();
    }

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
    // When the calls of one kind were made.
    std::vector<platform::TimeNs> times(Call call) const {
        std::vector<platform::TimeNs> out;
        for (const auto& r : m_records) {
            if (r.call == call) {
                out.push_back(r.at);
            }
        }
        return out;
    }
    void clearLog() { m_records.clear(); }

    serial::CommError openComm(const std::string& name, std::uint16_t rxQueueSize,
                               std::uint16_t txQueueSize, int& id) override {
        note(Call::OpenComm, QStringLiteral("openComm %1 %2 %3")
                                 .arg(QString::fromStdString(name))
                                 .arg(rxQueueSize)
                                 .arg(txQueueSize));
        if (const Failure* f = failing(Call::OpenComm)) {
            return f->error;
        }
        return inner().openComm(name, rxQueueSize, txQueueSize, id);
    }
    serial::CommError buildCommDcb(const std::string& def, serial::Dcb& dcb) override {
        note(Call::BuildCommDcb, QStringLiteral("buildCommDcb ") + QString::fromStdString(def));
        if (const Failure* f = failing(Call::BuildCommDcb)) {
            return f->error;
        }
        return inner().buildCommDcb(def, dcb);
    }
    serial::CommError setCommState(int id, const serial::Dcb& dcb) override {
        note(Call::SetCommState, QStringLiteral("setCommState %1").arg(id));
        if (const Failure* f = failing(Call::SetCommState)) {
            return f->error;
        }
        return inner().setCommState(id, dcb);
    }
    serial::CommError escapeCommFunction(int id, serial::EscapeFunction function) override {
        note(Call::EscapeCommFunction,
             QStringLiteral("escapeCommFunction %1 %2").arg(id).arg(static_cast<int>(function)));
        if (const Failure* f = failing(Call::EscapeCommFunction)) {
            return f->error;
        }
        return inner().escapeCommFunction(id, function);
    }
    serial::CommError writeComm(int id, const std::uint8_t* data, int n) override {
        QString text = QStringLiteral("writeComm %1").arg(id);
        for (int i = 0; i < n; ++i) {
            text += QStringLiteral(" %1").arg(data[i], 2, 16, QLatin1Char('0')).toUpper();
        }
        note(Call::WriteComm, text,
             QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(n)));
        if (const Failure* f = failing(Call::WriteComm)) {
            return f->error;
        }
        return inner().writeComm(id, data, n);
    }
    serial::CommError readComm(int id, std::uint8_t* data, int n, int& taken) override {
        note(Call::ReadComm, QStringLiteral("readComm %1 %2").arg(id).arg(n));
        taken = 0;
        if (const Failure* f = failing(Call::ReadComm)) {
            if (f->deliver > 0) {
                inner().readComm(id, data, std::min(n, f->deliver), taken);
            }
            return f->error;
        }
        return inner().readComm(id, data, n, taken);
    }
    serial::CommError flushComm(int id, serial::Queue queue) override {
        note(Call::FlushComm,
             QStringLiteral("flushComm %1 %2").arg(id).arg(static_cast<int>(queue)));
        const Failure* f = failing(Call::FlushComm);
        if (!f) {
            f = consume(m_flushFailures, queue);
        }
        if (f) {
            return f->error;
        }
        return inner().flushComm(id, queue);
    }
    serial::CommError closeComm(int id) override {
        note(Call::CloseComm, QStringLiteral("closeComm %1").arg(id));
        if (const Failure* f = failing(Call::CloseComm)) {
            return f->error;
        }
        return inner().closeComm(id);
    }

private:
    struct Failure {
        serial::CommError error;
        int times;
        int deliver;
    };

    void note(Call call, const QString& text, const QByteArray& bytes = {}) {
        m_records.push_back({call, text, now(), bytes});
        if (onCall) {
            onCall(m_records.back());
        }
    }

    template <class Key>
    const Failure* consume(std::map<Key, Failure>& failures, Key key) {
        auto it = failures.find(key);
        if (it == failures.end() || it->second.times == 0) {
            return nullptr;
        }
        if (it->second.times > 0) {
            --it->second.times;
        }
        return &it->second;
    }
    const Failure* failing(Call call) { return consume(m_failures, call); }

    std::map<Call, Failure> m_failures;
    std::map<serial::Queue, Failure> m_flushFailures;
    std::vector<Record> m_records;
};

}  // namespace testing
