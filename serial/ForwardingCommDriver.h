#pragma once

#include "serial/CommDriver.h"

namespace serial {

// A driver that passes every call on to another one unchanged: the base of the drivers that
// stand between the port object and the real driver to watch what passes (the line trace,
// counters, test spies). They override only the calls they look at.
class ForwardingCommDriver : public CommDriver {
public:
    explicit ForwardingCommDriver(CommDriver& inner) : m_inner(inner) {}

    int OpenComm(const std::string& name, std::uint16_t rxQueueSize,
                 std::uint16_t txQueueSize) override {
        return m_inner.OpenComm(name, rxQueueSize, txQueueSize);
    }
    int BuildCommDCB(const std::string& def, Dcb& dcb) override {
        return m_inner.BuildCommDCB(def, dcb);
    }
    int SetCommState(int id, const Dcb& dcb) override { return m_inner.SetCommState(id, dcb); }
    int EscapeCommFunction(int id, int function) override {
        return m_inner.EscapeCommFunction(id, function);
    }
    int WriteComm(int id, const std::uint8_t* data, int n) override {
        return m_inner.WriteComm(id, data, n);
    }
    int ReadComm(int id, std::uint8_t* data, int n) override {
        return m_inner.ReadComm(id, data, n);
    }
    std::uint16_t GetCommError(int id) override { return m_inner.GetCommError(id); }
    int FlushComm(int id, int queue) override { return m_inner.FlushComm(id, queue); }
    int CloseComm(int id) override { return m_inner.CloseComm(id); }
    platform::TimeNs TransmitDoneAt(int id) const override { return m_inner.TransmitDoneAt(id); }
    platform::TimeNs Now() const override { return m_inner.Now(); }
    QString OpenFailureText(int code) const override { return m_inner.OpenFailureText(code); }

protected:
    CommDriver& inner() const { return m_inner; }

private:
    CommDriver& m_inner;
};

}  // namespace serial
