/*
 * Wraps a CommDriver so that each overridden call goes to the inner driver first, is then written
 * to a text file with its outcome, and returns the inner driver's result unchanged. Entries go
 * through event(), which puts the header before the first one, or bytes(), which writes one line
 * per byte. Both end in written(), whose m_failed flag silences them for good after the first
 * failed write. The inner driver must outlive the trace, since the destructor's last entry still
 * asks it for the time.
 */
#include "serial/LineTrace.h"

#include <QDateTime>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/RegularFile.h"
#include "platform/Terminal.h"

namespace serial {

namespace {
const char* escapeName(EscapeFunction function) {
    switch (function) {
        case EscapeFunction::SetRts:
            return "RTS set (boot mode off)";
        case EscapeFunction::ClearRts:
            return "RTS cleared (boot mode on)";
        case EscapeFunction::SetDtr:
            return "DTR set (radio power off)";
        case EscapeFunction::ClearDtr:
            return "DTR cleared (radio power on)";
    }
    return "line function";
}

// Empty on success, so callers append it to an entry without a test; a failure brings its own
// leading space and arrow.
QString result(const CommError& e) {
    if (e.ok()) {
        return {};
    }
    return e.text().isEmpty() ? QStringLiteral(" -> failed (%1)").arg(CommError::name(e.code()))
                              : QStringLiteral(" -> failed (%1: %2)")
                                    .arg(QString::fromLatin1(CommError::name(e.code())), e.text());
}
}  // namespace

// m_command is made from m_program because program has already been moved from; this needs
// m_program to be declared before m_command.
LineTrace::LineTrace(CommDriver& inner, std::FILE* file, QString program, QString fileName)
    : ForwardingCommDriver(inner),
      m_file(file),
      m_program(std::move(program)),
      m_fileName(std::move(fileName)),
      m_command(m_program.toLower()) {}

void LineTrace::setFailureReport(std::FILE* err, QString command) {
    m_err = err;
    m_command = std::move(command);
}

bool LineTrace::written(bool ok) {
    if (ok || m_failed) {
        return ok;
    }
    // Saved first, since building the report may change errno. Callers skip fflush() after a
    // failed fprintf(), so the value still belongs to the write that failed.
    const int error = errno;
    m_failed = true;
    platform::writeText(
        m_err,
        QStringLiteral("%1: Cannot write the trace file %2: %3; the run goes on, the trace ends "
                       "here\n")
            .arg(m_command, m_fileName, QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

LineTrace::~LineTrace() {
    if (m_file && m_headerDone) {
        event("end", QStringLiteral("of trace"));
    }
    if (m_ownsFile && m_file) {
        std::fclose(m_file);
    }
}

std::unique_ptr<LineTrace> LineTrace::create(CommDriver& inner, const QString& path,
                                             QString program, QString* whyNot) {
    // A FIFO with no reader would hold the start for ever; a trace may go to a terminal.
    platform::RegularFile opened =
        platform::RegularFile::openForWriting(path, platform::RegularFile::Terminal::Allowed);
    // If fdopen() fails, the descriptor stays with opened; it is taken from there only once a
    // stream holds it.
    std::FILE* f = opened.isOpen() ? ::fdopen(opened.descriptor(), "w") : nullptr;
    if (!f) {
        if (whyNot) {
            *whyNot = QStringLiteral("Cannot write the trace file %1: %2")
                          .arg(path, opened.isOpen() ? QString::fromLocal8Bit(std::strerror(errno))
                                                     : opened.reason());
        }
        return nullptr;
    }
    opened.takeDescriptor();  // the stream closes it from now on
    auto trace = std::make_unique<LineTrace>(inner, f, std::move(program), path);
    trace->m_ownsFile = true;
    return trace;
}

QString LineTrace::stamp() const {
    // m_start is set along with the header, so that must come first. 1,234,567 ns after the start
    // comes out as "1.235", padded on the left to 11 characters.
    const platform::TimeNs t = inner().now() - m_start;
    return QStringLiteral("%1").arg(static_cast<double>(t) / platform::kNsPerMs, 11, 'f', 3);
}

QString LineTrace::step() const {
    return m_step ? m_step() : QString();
}

void LineTrace::event(const char* what, const QString& detail) {
    if (!m_file || m_failed) {
        return;
    }
    bool ok = true;
    if (!m_headerDone) {
        // Set before the write, so a header that fails is not tried again; m_start makes the first
        // entry's time close to zero.
        m_headerDone = true;
        m_start = inner().now();
        ok = std::fprintf(
                 m_file,
                 "# %s line trace, started %s\n"
                 "# time in ms from the first call; PC> sent by the PC, <RAD received "
                 "from the radio\n"
                 "#    time ms  dir   byte  step\n",
                 m_program.toUtf8().constData(),
                 QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8().constData()) >= 0;
    }
    ok = ok && std::fprintf(m_file, "%s  --    %s %s\n", stamp().toUtf8().constData(), what,
                            detail.toUtf8().constData()) >= 0;
    // fprintf() may only fill the stream's buffer, so a full disk can first show in fflush(); both
    // results count.
    written(ok && std::fflush(m_file) == 0);
}

void LineTrace::bytes(const char* dir, const std::uint8_t* data, int n) {
    if (!m_file || m_failed || n <= 0) {
        return;
    }
    if (!m_headerDone) {
        // Writes the header and sets m_start, which stamp() needs below; that write can fail,
        // hence the second look at m_failed.
        event("trace", QStringLiteral("begins"));
        if (m_failed) {
            return;
        }
    }
    // Taken once, so all the bytes of one call share a time and a step.
    const QByteArray when = stamp().toUtf8();
    const QByteArray where = step().toUtf8();
    bool ok = true;
    for (int i = 0; i < n && ok; ++i) {
        const std::uint8_t b = data[i];
        // Printable ASCII is shown beside the hex value: 0x41 gives A, while 0x0D or 0x7F gives a
        // blank, so control bytes cannot break up the line.
        const char shown = (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : ' ';
        ok = std::fprintf(m_file, "%s  %-4s  0x%02X %c  %s\n", when.constData(), dir, b, shown,
                          where.constData()) >= 0;
    }
    written(ok && std::fflush(m_file) == 0);
}

CommError LineTrace::openComm(const std::string& name, std::uint16_t rxQueueSize,
                              std::uint16_t txQueueSize, int& id) {
    const CommError r = inner().openComm(name, rxQueueSize, txQueueSize, id);
    const std::optional<PortDevice> device = m_lookup ? m_lookup(name) : std::nullopt;
    event("open",
          QStringLiteral("%1%2 (queues %3/%4)%5")
              .arg(QString::fromStdString(name), device && !device->device.isEmpty()
                                                     ? QStringLiteral(" on ") + device->device
                                                     : QString())
              .arg(QString::number(rxQueueSize), QString::number(txQueueSize), result(r)));
    return r;
}

CommError LineTrace::setCommState(int id, const Dcb& dcb) {
    const CommError r = inner().setCommState(id, dcb);
    event("settings", QStringLiteral("%1 baud, %2 data bits, parity %3, %4 stop bit%5")
                          .arg(dcb.baudRate)
                          .arg(dcb.byteSize)
                          .arg(QLatin1Char(dcb.parity))
                          .arg(dcb.stopBits)
                          .arg(result(r)));
    return r;
}

CommError LineTrace::escapeCommFunction(int id, EscapeFunction function) {
    const CommError r = inner().escapeCommFunction(id, function);
    event("line", QString::fromLatin1(escapeName(function)) + result(r));
    return r;
}

CommError LineTrace::writeComm(int id, const std::uint8_t* data, int n) {
    const CommError r = inner().writeComm(id, data, n);
    if (r.failed()) {
        event("send", QStringLiteral("refused%1").arg(result(r)));
    } else {
        // Bytes are listed only once the driver has accepted them, so their time is that of the
        // finished call, not of their passing on the line.
        bytes("PC>", data, n);
    }
    return r;
}

CommError LineTrace::readComm(int id, std::uint8_t* data, int n, int& taken) {
    // When a poll finds nothing, taken is zero and bytes() writes no line, so idle reads do not
    // fill the trace.
    const CommError r = inner().readComm(id, data, n, taken);
    // What a failed read still delivered came first; the failure is noted where it happened.
    bytes("<RAD", data, taken);
    if (r.failed()) {
        event("receive", QStringLiteral("error%1").arg(result(r)));
    }
    return r;
}

CommError LineTrace::flushComm(int id, Queue queue) {
    const CommError r = inner().flushComm(id, queue);
    event("discard", (queue == Queue::Transmit ? QStringLiteral("transmit queue")
                                               : QStringLiteral("receive queue")) +
                         result(r));
    return r;
}

CommError LineTrace::closeComm(int id) {
    const CommError r = inner().closeComm(id);
    // The trace goes on after a close: a port opened again is added to the same file with the same
    // time zero.
    event("close", QStringLiteral("port") + result(r));
    return r;
}

std::unique_ptr<LineTrace> startTrace(CommDriver& driver, const QString& path,
                                      const QString& program, const char* command, std::FILE* err) {
    QString why;
    auto trace = LineTrace::create(driver, path, program, &why);
    if (!trace) {
        platform::writeText(err, QStringLiteral("%1: %2\n").arg(QString::fromLatin1(command), why));
    } else {
        // err is kept for a later write failure, so it must stay open as long as the trace is in
        // use.
        trace->setFailureReport(err, QString::fromLatin1(command));
    }
    return trace;
}

}  // namespace serial
