#pragma once

#include "serial/CommDriver.h"

namespace serial {

// A driver that passes every call on to another one unchanged: the base of the drivers that
// stand between the port object and the real driver to watch what passes or to change it (the
// line trace, counters, the tests' fault injection). They override only the calls they look at.
class ForwardingCommDriver : public CommDriver {
public:
    explicit ForwardingCommDriver(CommDriver& inner) : m_inner(inner) {}

    CommError openComm(const std::string& name, std::uint16_t rxQueueSize,
                       std::uint16_t txQueueSize, int& id) override {
        return m_inner.openComm(name, rxQueueSize, txQueueSize, id);
    }
    CommError buildCommDcb(const std::string& def, Dcb& dcb) override {
        return m_inner.buildCommDcb(def, dcb);
    }
    CommError setCommState(int id, const Dcb& dcb) override {
        return m_inner.setCommState(id, dcb);
    }
    CommError escapeCommFunction(int id, EscapeFunction function) override {
        return m_inner.escapeCommFunction(id, function);
    }
    CommError writeComm(int id, const std::uint8_t* data, int n) override {
        return m_inner.writeComm(id, data, n);
    }
    CommError readComm(int id, std::uint8_t* data, int n, int& taken) override {
        return m_inner.readComm(id, data, n, taken);
    }
    CommError flushComm(int id, Queue queue) override { return m_inner.flushComm(id, queue); }
    CommError closeComm(int id) override { return m_inner.closeComm(id); }
    platform::TimeNs transmitDoneAt(int id) const override { return m_inner.transmitDoneAt(id); }
    platform::TimeNs now() const override { return m_inner.now(); }

protected:
    CommDriver& inner() const { return m_inner; }

private:
    CommDriver& m_inner;
};

}  // namespace serial
