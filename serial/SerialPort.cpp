#include "SerialPort.h"

namespace serial {

namespace {

struct PortStrings {
    const char* name;
    const char* settings;
};

// Only these four exact names are ports; the comparison is case-sensitive on the whole text.
constexpr PortStrings kPorts[] = {
    {"COM1", "COM1:9600,n,8,1"},
    {"COM2", "COM2:9600,n,8,1"},
    {"COM3", "COM3:9600,n,8,1"},
    {"COM4", "COM4:9600,n,8,1"},
};

const PortStrings* findPort(const QString& name) {
    for (const auto& p : kPorts) {
        if (name == QLatin1String(p.name)) {
            return &p;
        }
    }
    return nullptr;
}

// Plain messages for the open failure codes; codes without one give an empty text.
QString openFailureMessage(int code) {
    switch (code) {
        case OpenFailure::kBadId:
            return QStringLiteral("Invalid or unsupported device");
        case OpenFailure::kAlreadyOpen:
            return QStringLiteral("The device is already open");
        case OpenFailure::kNotOpen:
            return QStringLiteral("The device is not open");
        case OpenFailure::kQueueMemory:
            return QStringLiteral("Cannot allocate the queues");
        case OpenFailure::kDefaultParams:
            return QStringLiteral("The default parameters are in error");
        case OpenFailure::kHardwareLocked:
            return QStringLiteral("The hardware is locked by another device");
        case OpenFailure::kByteSize:
            return QStringLiteral("The specified byte size is invalid");
        case OpenFailure::kBaudRate:
            return QStringLiteral("Baud rate is unsupported");
        default:
            return {};
    }
}

// Plain messages for a receive error word; only a word equal to one condition has its own.
QString receiveErrorMessage(std::uint16_t word) {
    switch (word) {
        case CommError::kRxOverflow:
            return QStringLiteral("Receiving queue overflowed");
        case CommError::kOverrun:
            return QStringLiteral(
                "Character was not read from the hardware before the next character arrived");
        case CommError::kParity:
            return QStringLiteral("Hardware detected a parity error");
        case CommError::kFraming:
            return QStringLiteral("Hardware detected a framing error");
        case CommError::kBreak:
            return QStringLiteral("Hardware detected a break condition");
        case CommError::kCtsTimeout:
            return QStringLiteral("CTS (clear-to-send) timeout");
        case CommError::kDsrTimeout:
            return QStringLiteral("DSR (data-set-ready) timeout");
        case CommError::kTxFull:
            return QStringLiteral("Transmission queue full");
        default:
            return QStringLiteral("Receive Error!");
    }
}

// What a send or close records when this object holds no port: the call never reaches the
// driver, since the identifier then names no port of ours (or a port someone else may hold
// now).
constexpr std::int16_t kNotOpenResult = OpenFailure::kNotOpen;

}  // namespace

SerialPort::SerialPort(CommDriver& driver, Variant variant)
    : m_driver(driver), m_variant(variant) {}

void SerialPort::setStatus(const char* text) {
    m_status = QLatin1String(text);
}

PortOutcome SerialPort::open(const QString& name, std::uint16_t rxQueueSize,
                             std::uint16_t txQueueSize) {
    m_openFailed = false;
    const PortStrings* port = findPort(name);
    // Any other name (a settings file may hold any text) fails like a device the driver
    // does not know, without asking the driver.
    const OpenResult opened = port ? m_driver.openComm(port->name, rxQueueSize, txQueueSize)
                                   : OpenResult{OpenFailure::kBadId, {}};
    const int id = opened.id;

    if (m_variant == Variant::Keypanel) {
        // The panel keeps the failure code as its identifier and reports nothing.
        if (id < 0) {
            if (!m_open) {
                m_commId = static_cast<std::int16_t>(id);
            }
            return {id, {}};
        }
    } else if (id < 0) {
        QString text = openFailureMessage(id);
        if (text.isEmpty() && port) {
            text = opened.failureText;
        }
        m_openFailed = true;
        setStatus("Error1");
        return {id, text};
    }

    m_commId = static_cast<std::int16_t>(id);
    m_open = true;

    m_commResult = static_cast<std::int16_t>(m_driver.buildCommDcb(port->settings, m_dcb));
    if (m_commResult < 0) {
        setStatus("Error2");
        return {id, {}};
    }
    m_commResult = static_cast<std::int16_t>(m_driver.setCommState(m_commId, m_dcb));
    setStatus(m_commResult < 0 ? "Error3" : "OK");
    return {id, {}};
}

void SerialPort::close() {
    if (!m_open) {
        m_commResult = kNotOpenResult;
        setStatus("Error5");
        return;
    }
    m_commResult = static_cast<std::int16_t>(m_driver.flushComm(m_commId, Queue::Transmit));
    if (m_commResult < 0) {
        setStatus("Error5");
        return;
    }
    m_commResult = static_cast<std::int16_t>(m_driver.flushComm(m_commId, Queue::Receive));
    if (m_commResult < 0) {
        setStatus("Error6");
        return;
    }
    m_commResult = static_cast<std::int16_t>(m_driver.closeComm(m_commId));
    // Once the close has been asked for, the port is no longer ours, whatever the driver says.
    m_open = false;
    if (m_commResult < 0) {
        setStatus("Error7");
    } else {
        setStatus(m_variant == Variant::Keypanel ? "OK" : "Close OK");
    }
}

void SerialPort::escape(EscapeFunction function) {
    if (m_open) {
        m_driver.escapeCommFunction(m_commId, function);
    }
}

void SerialPort::discard(Queue queue) {
    if (m_open) {
        m_driver.flushComm(m_commId, queue);
    }
}

void SerialPort::setRts() {
    escape(EscapeFunction::SetRts);
}

void SerialPort::clearRts() {
    escape(EscapeFunction::ClearRts);
}

void SerialPort::setDtr() {
    escape(EscapeFunction::SetDtr);
}

void SerialPort::clearDtr() {
    escape(EscapeFunction::ClearDtr);
}

void SerialPort::discardQueues() {
    discard(Queue::Transmit);
    discard(Queue::Receive);
}

void SerialPort::discardReceived() {
    discard(Queue::Receive);
}

void SerialPort::sendByte(int b) {
    if (m_open) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b & 0xFF);
        m_commResult = static_cast<std::int16_t>(m_driver.writeComm(m_commId, &byte, 1));
    } else {
        m_commResult = kNotOpenResult;
    }
    if (m_commResult < 0) {
        setStatus("Error4");
    } else if (m_variant == Variant::Keypanel) {
        setStatus("OK");
    }
}

PortOutcome SerialPort::poll() {
    m_rxBuffer[0] = kNoDataMarker;
    if (!m_open) {
        // Nothing can arrive on a port that is not open: the poll finds nothing.
        m_commResult = 0;
        return {};
    }
    m_commResult =
        static_cast<std::int16_t>(m_driver.readComm(m_commId, m_rxBuffer.data(), kPollSize));
    if (m_commResult < 0) {
        return {m_commResult, receiveErrorMessage(m_driver.getCommError(m_commId))};
    }
    return {m_commResult, {}};
}

int SerialPort::read(std::uint8_t* buf, int n) {
    m_commResult = m_open ? static_cast<std::int16_t>(m_driver.readComm(m_commId, buf, n)) : 0;
    return m_commResult;
}

std::uint16_t SerialPort::takeCommError() {
    return m_open ? m_driver.getCommError(m_commId) : 0;
}

bool SerialPort::transmitPending() const {
    return m_open && m_driver.now() < m_driver.transmitDoneAt(m_commId);
}

}  // namespace serial
