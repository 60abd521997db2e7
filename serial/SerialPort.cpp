#include "SerialPort.h"

#include <string>

#include "serial/PortDevices.h"

namespace serial {

namespace {

// The line settings every port is opened with, after its name: "COM1:9600,n,8,1".
const char kLineSettings[] = ":9600,n,8,1";

// The plain message for an open that failed: the port object's own text for the failure
// ("Invalid or unsupported device"), and on the line after it the driver's words for which
// device the port opened and why it failed. A failure without a text of its own has the
// driver's words alone.
QString openFailureMessage(const CommError& error) {
    QString text;
    switch (error.code()) {
        case CommError::Code::NotFound:
        case CommError::Code::Unsupported:
        case CommError::Code::Gone:
            text = QStringLiteral("Invalid or unsupported device");
            break;
        case CommError::Code::Busy:
            text = QStringLiteral("The device is already open");
            break;
        case CommError::Code::None:
        case CommError::Code::Denied:
        case CommError::Code::Other:
            break;
    }
    if (error.text().isEmpty()) {
        return text;
    }
    return text.isEmpty() ? error.text() : text + QLatin1Char('\n') + error.text();
}

// Plain messages for a failed read; only line conditions equal to one condition have their
// own.
QString receiveErrorMessage(const CommError& error) {
    if (error.code() == CommError::Code::Gone) {
        return QStringLiteral("Receive Error!");
    }
    switch (error.lineErrors()) {
        case LineError::kRxOverflow:
            return QStringLiteral("Receiving queue overflowed");
        case LineError::kOverrun:
            return QStringLiteral(
                "Character was not read from the hardware before the next character arrived");
        case LineError::kParity:
            return QStringLiteral("Hardware detected a parity error");
        case LineError::kFraming:
            return QStringLiteral("Hardware detected a framing error");
        case LineError::kBreak:
            return QStringLiteral("Hardware detected a break condition");
        case LineError::kCtsTimeout:
            return QStringLiteral("CTS (clear-to-send) timeout");
        case LineError::kDsrTimeout:
            return QStringLiteral("DSR (data-set-ready) timeout");
        case LineError::kTxFull:
            return QStringLiteral("Transmission queue full");
        default:
            return QStringLiteral("Receive Error!");
    }
}

// What a send or close records when this object holds no port: the call never reaches the
// driver, since the identifier then names no port of ours (or a port someone else may hold
// now).
constexpr std::int16_t kNotOpenResult = -3;

// How commResult() and the panel's identifier record a failed call.
std::int16_t failureNumber(CommError::Code code) {
    return code == CommError::Code::Busy ? -2 : -1;
}

}  // namespace

SerialPort::SerialPort(CommDriver& driver, Variant variant)
    : m_driver(driver), m_variant(variant) {}

void SerialPort::setStatus(const char* text) {
    m_status = QLatin1String(text);
}

bool SerialPort::record(const CommError& error, int count) {
    m_commResult = error.failed() ? failureNumber(error.code()) : static_cast<std::int16_t>(count);
    return error.failed();
}

PortOutcome SerialPort::open(const QString& name, std::uint16_t rxQueueSize,
                             std::uint16_t txQueueSize) {
    m_openFailed = false;
    // Only the port names COM1 to COM4 are ports. Any other name (a settings file may hold
    // any text) fails like a device the driver does not know, without asking the driver.
    const int index = PortDevices::portIndex(name);
    const std::string port = index >= 0 ? PortDevices::portNames()[index].toStdString() : "";
    int id = -1;
    const CommError opened = index >= 0 ? m_driver.openComm(port, rxQueueSize, txQueueSize, id)
                                        : CommError(CommError::Code::NotFound);
    if (opened.failed()) {
        const int failure = failureNumber(opened.code());
        if (m_variant == Variant::Keypanel) {
            // The panel keeps the failure as its identifier and reports nothing.
            if (!m_open) {
                m_commId = static_cast<std::int16_t>(failure);
            }
            return {failure, opened, {}};
        }
        m_openFailed = true;
        setStatus("Error1");
        return {failure, opened, openFailureMessage(opened)};
    }

    m_commId = static_cast<std::int16_t>(id);
    m_open = true;

    CommError error = m_driver.buildCommDcb(port + kLineSettings, m_dcb);
    if (record(error)) {
        setStatus("Error2");
        return {id, error, {}};
    }
    error = m_driver.setCommState(m_commId, m_dcb);
    setStatus(record(error) ? "Error3" : "OK");
    return {id, error, {}};
}

void SerialPort::close() {
    if (!m_open) {
        m_commResult = kNotOpenResult;
        setStatus("Error5");
        return;
    }
    if (record(m_driver.flushComm(m_commId, Queue::Transmit))) {
        setStatus("Error5");
        return;
    }
    if (record(m_driver.flushComm(m_commId, Queue::Receive))) {
        setStatus("Error6");
        return;
    }
    const bool failed = record(m_driver.closeComm(m_commId));
    // Once the close has been asked for, the port is no longer ours, whatever the driver says.
    m_open = false;
    if (failed) {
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
    bool failed = true;
    if (m_open) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b & 0xFF);
        failed = record(m_driver.writeComm(m_commId, &byte, 1), 1);
    } else {
        m_commResult = kNotOpenResult;
    }
    if (failed) {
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
    PortOutcome outcome = read(m_rxBuffer.data(), kPollSize);
    if (outcome.error.failed()) {
        outcome.message = receiveErrorMessage(outcome.error);
    }
    return outcome;
}

PortOutcome SerialPort::read(std::uint8_t* buf, int n) {
    if (!m_open) {
        m_commResult = 0;
        return {};
    }
    int taken = 0;
    const CommError error = m_driver.readComm(m_commId, buf, n, taken);
    // A read that failed records the bytes it still delivered as a negative count.
    m_commResult = static_cast<std::int16_t>(error.failed() ? (taken > 0 ? -taken : -1) : taken);
    return {m_commResult, error, {}};
}

bool SerialPort::transmitPending() const {
    return m_open && m_driver.now() < m_driver.transmitDoneAt(m_commId);
}

}  // namespace serial
