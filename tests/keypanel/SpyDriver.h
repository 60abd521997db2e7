#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "serial/ForwardingCommDriver.h"

// Stands between the panel and the real far end and notes every driver call, with the
// time on the driver's clock, without changing what passes. onCall runs before each call
// is passed on, so a test can look at the window at the moment a line is switched.
class SpyDriver : public serial::ForwardingCommDriver {
public:
    struct Sent {
        char byte;
        double ms;
    };

    explicit SpyDriver(serial::CommDriver& inner) : ForwardingCommDriver(inner) {}

    std::function<void(const QString& call)> onCall;
    // "Open COM1 512 512", "Write 1", "Flush 1", "Escape 5", ...: the line switches and the
    // queues by their numbers in the driver interface.
    QStringList calls;
    std::vector<Sent> sent;  // each byte the panel queued, with when it did

    QString sentText() const {
        QString s;
        for (const Sent& b : sent) {
            s += QLatin1Char(b.byte);
        }
        return s;
    }
    std::vector<double> sentTimes() const {
        std::vector<double> t;
        for (const Sent& b : sent) {
            t.push_back(b.ms);
        }
        return t;
    }
    void clear() {
        calls.clear();
        sent.clear();
    }

    serial::CommError openComm(const std::string& name, std::uint16_t rx, std::uint16_t tx,
                               int& id) override {
        note(QStringLiteral("Open %1 %2 %3").arg(QString::fromStdString(name)).arg(rx).arg(tx));
        return inner().openComm(name, rx, tx, id);
    }
    serial::CommError buildCommDcb(const std::string& def, serial::Dcb& dcb) override {
        note(QStringLiteral("BuildCommDCB ") + QString::fromStdString(def));
        return inner().buildCommDcb(def, dcb);
    }
    serial::CommError setCommState(int id, const serial::Dcb& dcb) override {
        note(QStringLiteral("SetCommState"));
        return inner().setCommState(id, dcb);
    }
    serial::CommError escapeCommFunction(int id, serial::EscapeFunction function) override {
        note(QStringLiteral("Escape %1").arg(static_cast<int>(function)));
        return inner().escapeCommFunction(id, function);
    }
    serial::CommError writeComm(int id, const std::uint8_t* data, int n) override {
        for (int i = 0; i < n; ++i) {
            note(QStringLiteral("Write ") + QLatin1Char(static_cast<char>(data[i])));
            sent.push_back({static_cast<char>(data[i]), inner().now() / 1e6});
        }
        return inner().writeComm(id, data, n);
    }
    serial::CommError readComm(int id, std::uint8_t* data, int n, int& taken) override {
        note(QStringLiteral("Read %1").arg(n));
        return inner().readComm(id, data, n, taken);
    }
    serial::CommError flushComm(int id, serial::Queue queue) override {
        note(QStringLiteral("Flush %1").arg(static_cast<int>(queue)));
        return inner().flushComm(id, queue);
    }
    serial::CommError closeComm(int id) override {
        note(QStringLiteral("Close"));
        return inner().closeComm(id);
    }

private:
    void note(const QString& call) {
        if (onCall) {
            onCall(call);
        }
        calls << call;
    }
};
