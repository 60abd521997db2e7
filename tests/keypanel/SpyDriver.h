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
    QStringList calls;       // "Open COM1 512 512", "Write 1", "Flush 1", "Escape 5", ...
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

    int OpenComm(const std::string& name, std::uint16_t rx, std::uint16_t tx) override {
        Note(QStringLiteral("Open %1 %2 %3").arg(QString::fromStdString(name)).arg(rx).arg(tx));
        return inner().OpenComm(name, rx, tx);
    }
    int BuildCommDCB(const std::string& def, serial::Dcb& dcb) override {
        Note(QStringLiteral("BuildCommDCB ") + QString::fromStdString(def));
        return inner().BuildCommDCB(def, dcb);
    }
    int SetCommState(int id, const serial::Dcb& dcb) override {
        Note(QStringLiteral("SetCommState"));
        return inner().SetCommState(id, dcb);
    }
    int EscapeCommFunction(int id, int function) override {
        Note(QStringLiteral("Escape %1").arg(function));
        return inner().EscapeCommFunction(id, function);
    }
    int WriteComm(int id, const std::uint8_t* data, int n) override {
        for (int i = 0; i < n; ++i) {
            Note(QStringLiteral("Write ") + QLatin1Char(static_cast<char>(data[i])));
            sent.push_back({static_cast<char>(data[i]), inner().Now() / 1e6});
        }
        return inner().WriteComm(id, data, n);
    }
    int ReadComm(int id, std::uint8_t* data, int n) override {
        Note(QStringLiteral("Read %1").arg(n));
        return inner().ReadComm(id, data, n);
    }
    int FlushComm(int id, int queue) override {
        Note(QStringLiteral("Flush %1").arg(queue));
        return inner().FlushComm(id, queue);
    }
    int CloseComm(int id) override {
        Note(QStringLiteral("Close"));
        return inner().CloseComm(id);
    }

private:
    void Note(const QString& call) {
        if (onCall) {
            onCall(call);
        }
        calls << call;
    }
};
