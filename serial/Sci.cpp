#include "Sci.h"

#include "platform/Dialogs.h"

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

const PortStrings* FindPort(const QString& name) {
    for (const auto& p : kPorts) {
        if (name == QLatin1String(p.name)) {
            return &p;
        }
    }
    return nullptr;
}

// Plain messages for the open failure codes; codes without one give an empty text.
QString OpenFailureMessage(int code) {
    switch (code) {
        case IE_BADID:
            return QStringLiteral("Invalid or unsupported device");
        case IE_OPEN:
            return QStringLiteral("The device is already open");
        case IE_NOPEN:
            return QStringLiteral("The device is not open");
        case IE_MEMORY:
            return QStringLiteral("Cannot allocate the queues");
        case IE_DEFAULT:
            return QStringLiteral("The default parameters are in error");
        case IE_HARDWARE:
            return QStringLiteral("The hardware is locked by another device");
        case IE_BYTESIZE:
            return QStringLiteral("The specified byte size is invalid");
        case IE_BAUDRATE:
            return QStringLiteral("Baud rate is unsupported");
        default:
            return {};
    }
}

// Plain messages for a receive error word; only a word equal to one condition has its own.
QString ReceiveErrorMessage(std::uint16_t word) {
    switch (word) {
        case CE_RXOVER:
            return QStringLiteral("Receiving queue overflowed");
        case CE_OVERRUN:
            return QStringLiteral(
                "Character was not read from the hardware before the next character arrived");
        case CE_RXPARITY:
            return QStringLiteral("Hardware detected a parity error");
        case CE_FRAME:
            return QStringLiteral("Hardware detected a framing error");
        case CE_BREAK:
            return QStringLiteral("Hardware detected a break condition");
        case CE_CTSTO:
            return QStringLiteral("CTS (clear-to-send) timeout");
        case CE_DSRTO:
            return QStringLiteral("DSR (data-set-ready) timeout");
        case CE_TXFULL:
            return QStringLiteral("Transmission queue full");
        default:
            return QStringLiteral("Receive Error!");
    }
}

// What a send or close records when this object holds no port: the call never reaches the
// driver, since CommId then names no port of ours (or a port someone else may hold now).
constexpr std::int16_t kNotOpenResult = IE_NOPEN;

constexpr int kPollSize = 129;

}  // namespace

TSerial::TSerial(CommDriver& driver, platform::Dialogs& dialogs, Variant variant,
                 QLabel* statusLabel, QWidget* parent)
    : QWidget(parent),
      m_driver(driver),
      m_dialogs(dialogs),
      m_variant(variant),
      m_status(statusLabel) {
    setWindowTitle(QStringLiteral("Serial"));
    Label2 = new QLabel(QStringLiteral("Label2"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    if (!m_status) {
        m_status = Label2;
    }
}

void TSerial::SetStatus(const char* text) {
    m_status->setText(QLatin1String(text));
}

QString TSerial::StatusText() const {
    return m_status->text();
}

void TSerial::InitCommPort(const QString& name, std::uint16_t rxQueueSize,
                           std::uint16_t txQueueSize) {
    OpenError = false;
    const PortStrings* port = FindPort(name);
    // Any other name (a settings file may hold any text) fails like a device the driver
    // does not know, without asking the driver.
    const int id = port ? m_driver.OpenComm(port->name, rxQueueSize, txQueueSize) : IE_BADID;

    if (m_variant == Variant::Keypanel) {
        // The panel keeps the failure code as its identifier and reports nothing.
        if (id < 0) {
            if (!m_open) {
                CommId = static_cast<std::int16_t>(id);
            }
            return;
        }
    } else if (id < 0) {
        QString text = OpenFailureMessage(id);
        if (text.isEmpty() && port) {
            text = m_driver.OpenFailureText(id);
        }
        if (!text.isEmpty()) {
            m_dialogs.showMessage(text);
        }
        OpenError = true;
        SetStatus("Error1");
        return;
    }

    CommId = static_cast<std::int16_t>(id);
    m_open = true;

    CommResult = static_cast<std::int16_t>(m_driver.BuildCommDCB(port->settings, CommDcb));
    if (CommResult < 0) {
        SetStatus("Error2");
        return;
    }
    CommResult = static_cast<std::int16_t>(m_driver.SetCommState(CommId, CommDcb));
    SetStatus(CommResult < 0 ? "Error3" : "OK");
}

void TSerial::CloseCommPort() {
    if (!m_open) {
        CommResult = kNotOpenResult;
        SetStatus("Error5");
        return;
    }
    CommResult = static_cast<std::int16_t>(m_driver.FlushComm(CommId, TransmitQueue));
    if (CommResult < 0) {
        SetStatus("Error5");
        return;
    }
    CommResult = static_cast<std::int16_t>(m_driver.FlushComm(CommId, ReceiveQueue));
    if (CommResult < 0) {
        SetStatus("Error6");
        return;
    }
    CommResult = static_cast<std::int16_t>(m_driver.CloseComm(CommId));
    // Once the close has been asked for, the port is no longer ours, whatever the driver says.
    m_open = false;
    if (CommResult < 0) {
        SetStatus("Error7");
    } else {
        SetStatus(m_variant == Variant::Keypanel ? "OK" : "Close OK");
    }
}

void TSerial::Escape(int function) {
    if (m_open) {
        m_driver.EscapeCommFunction(CommId, function);
    }
}

void TSerial::Flush(int queue) {
    if (m_open) {
        m_driver.FlushComm(CommId, queue);
    }
}

void TSerial::SetLineRTS() {
    Escape(SETRTS);
}

void TSerial::ClearLineRTS() {
    Escape(CLRRTS);
}

void TSerial::SetLineDTR() {
    Escape(SETDTR);
}

void TSerial::ClearLineDTR() {
    Escape(CLRDTR);
}

void TSerial::FlushComBuffers() {
    Flush(TransmitQueue);
    Flush(ReceiveQueue);
}

void TSerial::FlushRxComBuffer() {
    Flush(ReceiveQueue);
}

void TSerial::SendChar(int b) {
    if (m_open) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b & 0xFF);
        CommResult = static_cast<std::int16_t>(m_driver.WriteComm(CommId, &byte, 1));
    } else {
        CommResult = kNotOpenResult;
    }
    if (CommResult < 0) {
        SetStatus("Error4");
    } else if (m_variant == Variant::Keypanel) {
        SetStatus("OK");
    }
}

std::uint8_t TSerial::ReadComPort() {
    RxBuffer[0] = NoDataMarker;
    if (!m_open) {
        // Nothing can arrive on a port that is not open: the poll finds nothing.
        CommResult = 0;
        return 0;
    }
    CommResult = static_cast<std::int16_t>(m_driver.ReadComm(CommId, RxBuffer, kPollSize));
    if (CommResult < 0) {
        m_dialogs.showMessage(ReceiveErrorMessage(m_driver.GetCommError(CommId)));
    }
    return static_cast<std::uint8_t>(CommResult & 0xFF);
}

int TSerial::ReadRaw(std::uint8_t* buf, int n) {
    CommResult = m_open ? static_cast<std::int16_t>(m_driver.ReadComm(CommId, buf, n)) : 0;
    return CommResult;
}

bool TSerial::TransmitPending() const {
    return m_open && m_driver.Now() < m_driver.TransmitDoneAt(CommId);
}

}  // namespace serial
