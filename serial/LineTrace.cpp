#include "serial/LineTrace.h"

#include <QDateTime>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace serial {

namespace {
const char* EscapeName(int function) {
    switch (function) {
        case SETRTS:
            return "RTS set (boot mode off)";
        case CLRRTS:
            return "RTS cleared (boot mode on)";
        case SETDTR:
            return "DTR set (radio power off)";
        case CLRDTR:
            return "DTR cleared (radio power on)";
        default:
            return "line function";
    }
}

QString Result(int r) {
    return r < 0 ? QStringLiteral(" -> failed (%1)").arg(r) : QString();
}
}  // namespace

TracingCommDriver::TracingCommDriver(CommDriver& inner, std::FILE* file, QString program)
    : ForwardingCommDriver(inner), m_file(file), m_program(std::move(program)) {}

TracingCommDriver::~TracingCommDriver() {
    if (m_file && m_headerDone) {
        Event("end", QStringLiteral("of trace"));
    }
    if (m_ownsFile && m_file) {
        std::fclose(m_file);
    }
}

std::unique_ptr<TracingCommDriver> TracingCommDriver::Create(CommDriver& inner, const QString& path,
                                                             QString program, QString* whyNot) {
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "w");
    if (!f) {
        if (whyNot) {
            *whyNot = QStringLiteral("Cannot write the trace file %1: %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        }
        return nullptr;
    }
    auto trace = std::make_unique<TracingCommDriver>(inner, f, std::move(program));
    trace->m_ownsFile = true;
    return trace;
}

QString TracingCommDriver::Stamp() const {
    const platform::TimeNs t = inner().Now() - m_start;
    return QStringLiteral("%1").arg(static_cast<double>(t) / platform::kNsPerMs, 11, 'f', 3);
}

QString TracingCommDriver::Step() const {
    return m_step ? m_step() : QString();
}

void TracingCommDriver::Event(const char* what, const QString& detail) {
    if (!m_file) {
        return;
    }
    if (!m_headerDone) {
        m_headerDone = true;
        m_start = inner().Now();
        std::fprintf(m_file,
                     "# %s line trace, started %s\n"
                     "# time in ms from the first call; PC> sent by the PC, <RAD received "
                     "from the radio\n"
                     "#    time ms  dir   byte  step\n",
                     m_program.toUtf8().constData(),
                     QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8().constData());
    }
    std::fprintf(m_file, "%s  --    %s %s\n", Stamp().toUtf8().constData(), what,
                 detail.toUtf8().constData());
    std::fflush(m_file);
}

void TracingCommDriver::Bytes(const char* dir, const std::uint8_t* data, int n) {
    if (!m_file || n <= 0) {
        return;
    }
    if (!m_headerDone) {
        Event("trace", QStringLiteral("begins"));
    }
    const QByteArray stamp = Stamp().toUtf8();
    const QByteArray step = Step().toUtf8();
    for (int i = 0; i < n; ++i) {
        const std::uint8_t b = data[i];
        const char shown = (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : ' ';
        std::fprintf(m_file, "%s  %-4s  0x%02X %c  %s\n", stamp.constData(), dir, b, shown,
                     step.constData());
    }
    std::fflush(m_file);
}

int TracingCommDriver::OpenComm(const std::string& name, std::uint16_t rxQueueSize,
                                std::uint16_t txQueueSize) {
    const int r = inner().OpenComm(name, rxQueueSize, txQueueSize);
    Event("open", QStringLiteral("%1 (queues %2/%3)%4")
                      .arg(QString::fromStdString(name))
                      .arg(rxQueueSize)
                      .arg(txQueueSize)
                      .arg(Result(r)));
    return r;
}

int TracingCommDriver::SetCommState(int id, const Dcb& dcb) {
    const int r = inner().SetCommState(id, dcb);
    Event("settings", QStringLiteral("%1 baud, %2 data bits, parity %3, %4 stop bit%5")
                          .arg(dcb.baudRate)
                          .arg(dcb.byteSize)
                          .arg(QLatin1Char(dcb.parity))
                          .arg(dcb.stopBits)
                          .arg(Result(r)));
    return r;
}

int TracingCommDriver::EscapeCommFunction(int id, int function) {
    const int r = inner().EscapeCommFunction(id, function);
    Event("line", QString::fromLatin1(EscapeName(function)) + Result(r));
    return r;
}

int TracingCommDriver::WriteComm(int id, const std::uint8_t* data, int n) {
    const int r = inner().WriteComm(id, data, n);
    if (r < 0) {
        Event("send", QStringLiteral("refused%1").arg(Result(r)));
    } else {
        Bytes("PC>", data, r);
    }
    return r;
}

int TracingCommDriver::ReadComm(int id, std::uint8_t* data, int n) {
    const int r = inner().ReadComm(id, data, n);
    if (r < 0) {
        // The port object reads the error word next and shows its message; the trace notes
        // the failure where it happened.
        Event("receive", QStringLiteral("error%1").arg(Result(r)));
    } else {
        Bytes("<RAD", data, r);
    }
    return r;
}

std::uint16_t TracingCommDriver::GetCommError(int id) {
    const std::uint16_t w = inner().GetCommError(id);
    Event("error word", QStringLiteral("0x%1").arg(w, 4, 16, QLatin1Char('0')));
    return w;
}

int TracingCommDriver::FlushComm(int id, int queue) {
    const int r = inner().FlushComm(id, queue);
    Event("discard", (queue == TransmitQueue ? QStringLiteral("transmit queue")
                                             : QStringLiteral("receive queue")) +
                         Result(r));
    return r;
}

int TracingCommDriver::CloseComm(int id) {
    const int r = inner().CloseComm(id);
    Event("close", QStringLiteral("port") + Result(r));
    return r;
}

}  // namespace serial
