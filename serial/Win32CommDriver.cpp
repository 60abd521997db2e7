#include "Win32CommDriver.h"

#include <windows.h>

#include <QMetaObject>
#include <QtGlobal>
#include <algorithm>
#include <utility>
#include <vector>

#include "serial/CommDcb.h"
#include "serial/DeviceNames.h"
#include "serial/PortDevices.h"

namespace serial {

namespace {

// The system's words for an error number, without the full stop its sentences end with.
QString systemText(DWORD error) {
    QString text = qt_error_string(static_cast<int>(error)).trimmed();
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

// Errors with which a read, a write or a status call tells that the device is no longer
// there: a USB adapter pulled out, its driver gone.
bool isGoneError(DWORD error) {
    switch (error) {
        case ERROR_BAD_COMMAND:
        case ERROR_DEVICE_REMOVED:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_GEN_FAILURE:
        case ERROR_ACCESS_DENIED:
        case ERROR_INVALID_HANDLE:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_OPERATION_ABORTED:
            return true;
        default:
            return false;
    }
}

// Windows refuses a port that another program has open as access denied; a port this user
// may not open at all is rare enough that the in-use reading is the one to give.
CommError::Code openFailureCode(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_DEVICE_NOT_CONNECTED:
            return CommError::Code::NotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY:
            return CommError::Code::Busy;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return CommError::Code::Unsupported;
        default:
            return CommError::Code::Other;
    }
}

std::uint16_t lineErrorsOf(DWORD errors) {
    std::uint16_t word = 0;
    if (errors & CE_RXOVER) {
        word |= LineError::kRxOverflow;
    }
    if (errors & CE_OVERRUN) {
        word |= LineError::kOverrun;
    }
    if (errors & CE_RXPARITY) {
        word |= LineError::kParity;
    }
    if (errors & CE_FRAME) {
        word |= LineError::kFraming;
    }
    if (errors & CE_BREAK) {
        word |= LineError::kBreak;
    }
    if (errors & CE_TXFULL) {
        word |= LineError::kTxFull;
    }
    return word;
}

}  // namespace

// One overlapped write: its bytes and its OVERLAPPED stay where they are until the system is
// done with them.
struct Win32CommDriver::Write {
    OVERLAPPED overlapped{};
    QByteArray bytes;
};

struct Win32CommDriver::Port {
    HANDLE handle = INVALID_HANDLE_VALUE;
    QString device;
    bool dtrSet = true;  // as Windows opens a port: both lines set
    bool rtsSet = true;
    std::deque<std::unique_ptr<Write>> writes;
    // What the program wrote since the last hand-over, and the hand-over set for it.
    QByteArray toHandOver;
    bool handOverPosted = false;
    CommError handOverError;  // a write the device refused, for the next write to report
    // Making or closing an event is a call into the system's kernel that a bench of radios
    // would pay for every read and write: they are made once and used again.
    HANDLE readEvent = nullptr;
    std::vector<HANDLE> spareEvents;
    platform::TimeNs doneAt = 0;
    CommError failure;             // why the device was given up
    bool failed = false;           // the device is gone; nothing more is asked of it
    bool failureToReport = false;  // the next read reports it
};

Win32CommDriver::Win32CommDriver(platform::Scheduler& scheduler, DeviceLookup lookup)
    : m_scheduler(scheduler), m_lookup(lookup ? std::move(lookup) : PortDevices().lookup()) {}

Win32CommDriver::~Win32CommDriver() {
    // A port still open here is closed as every port is.
    for (std::unique_ptr<Port>& port : m_ports) {
        if (port) {
            closeDevice(*port);
        }
        port.reset();
    }
}

Win32CommDriver::Port* Win32CommDriver::find(int id) {
    return id >= 0 && id < kPorts ? m_ports[id].get() : nullptr;
}

const Win32CommDriver::Port* Win32CommDriver::find(int id) const {
    return id >= 0 && id < kPorts ? m_ports[id].get() : nullptr;
}

CommError Win32CommDriver::openComm(const std::string& name, std::uint16_t rxQueueSize,
                                    std::uint16_t txQueueSize, int& id) {
    const int index = PortDevices::portIndex(QString::fromStdString(name));
    const std::optional<PortDevice> found = index >= 0 ? m_lookup(name) : std::nullopt;
    if (!found || found->device.isEmpty()) {
        return CommError(CommError::Code::NotFound);
    }
    const PortDevice& port = *found;
    const auto refused = [&port](CommError::Code code, const QString& reason = {}) {
        return CommError(code, PortDevices::openFailureText(port, code, reason));
    };
    if (m_ports[index]) {
        return refused(CommError::Code::Busy, QStringLiteral("this program has it open"));
    }
    const std::wstring path = DeviceNames::openPath(port.device).toStdWString();
    // No sharing: the port is this program's alone while it is open.
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        const CommError::Code code = openFailureCode(error);
        return refused(code, code == CommError::Code::Other ? systemText(error) : QString());
    }
    const auto fail = [&](CommError::Code code, DWORD error) {
        ::CloseHandle(handle);
        return refused(code, systemText(error));
    };
    // What opens but has no line settings is no serial port (NUL, a file, a pipe).
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(handle, &dcb)) {
        return fail(CommError::Code::Unsupported, ::GetLastError());
    }
    // 9600 8N1 without flow control; the lines stay as the port has them until the engine
    // switches them.
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    // A line error must not stop every read and write until it is collected.
    dcb.fAbortOnError = FALSE;
    const bool dtrSet = dcb.fDtrControl != DTR_CONTROL_DISABLE;
    const bool rtsSet = dcb.fRtsControl != RTS_CONTROL_DISABLE;
    dcb.fDtrControl = dtrSet ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fRtsControl = rtsSet ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
    if (!::SetCommState(handle, &dcb)) {
        return fail(CommError::Code::Unsupported, ::GetLastError());
    }
    // ReadFile returns at once with what has arrived; writes take as long as they take.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!::SetCommTimeouts(handle, &timeouts)) {
        return fail(CommError::Code::Other, ::GetLastError());
    }
    // The system's own queues hold what arrives; ours must never drop a byte, whatever size
    // the caller asked for, so the sizes are only a hint to the driver.
    ::SetupComm(handle, std::max<DWORD>(rxQueueSize, 4096), std::max<DWORD>(txQueueSize, 4096));
    const HANDLE readEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!readEvent) {
        return fail(CommError::Code::Other, ::GetLastError());
    }
    ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    DWORD errors = 0;
    ::ClearCommError(handle, &errors, nullptr);

    auto opened = std::make_unique<Port>();
    opened->handle = handle;
    opened->readEvent = readEvent;
    opened->device = port.device;
    opened->dtrSet = dtrSet;
    opened->rtsSet = rtsSet;
    opened->doneAt = m_scheduler.now();
    m_ports[index] = std::move(opened);
    id = index;
    return {};
}

CommError Win32CommDriver::buildCommDcb(const std::string& def, Dcb& dcb) {
    return buildDcbFromText(def, dcb);
}

CommError Win32CommDriver::setCommState(int id, const Dcb& settings) {
    Port* p = find(id);
    if (p) {
        handOver(*p);
    }
    if (!p || p->failed) {
        return p ? p->failure : CommError::notOpen();
    }
    if (const CommError unsupported = checkDcb(settings); unsupported.failed()) {
        return unsupported;
    }
    BYTE parity = NOPARITY;
    switch (settings.parity) {
        case 'n':
            parity = NOPARITY;
            break;
        case 'e':
            parity = EVENPARITY;
            break;
        case 'o':
            parity = ODDPARITY;
            break;
        case 'm':
            parity = MARKPARITY;
            break;
        case 's':
            parity = SPACEPARITY;
            break;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(p->handle, &dcb)) {
        const DWORD error = ::GetLastError();
        if (isGoneError(error)) {
            giveUp(*p, error);
            return p->failure;
        }
        return CommError(CommError::Code::Other, systemText(error));
    }
    dcb.BaudRate = settings.baudRate;
    dcb.ByteSize = settings.byteSize;
    dcb.Parity = parity;
    dcb.fParity = parity != NOPARITY;
    dcb.StopBits = settings.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fOutxCtsFlow = settings.flowControl ? TRUE : FALSE;
    // The lines as the program set them: new settings must not switch the radio.
    dcb.fDtrControl = p->dtrSet ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
    dcb.fRtsControl = settings.flowControl ? RTS_CONTROL_HANDSHAKE
                      : p->rtsSet          ? RTS_CONTROL_ENABLE
                                           : RTS_CONTROL_DISABLE;
    if (!::SetCommState(p->handle, &dcb)) {
        return CommError(CommError::Code::Unsupported,
                         QStringLiteral("the device does not take these settings"));
    }
    return {};
}

CommError Win32CommDriver::escapeCommFunction(int id, EscapeFunction function) {
    Port* p = find(id);
    if (p) {
        handOver(*p);
    }
    if (!p || p->failed) {
        return p ? p->failure : CommError::notOpen();
    }
    DWORD code = 0;
    switch (function) {
        case EscapeFunction::SetRts:
            code = SETRTS;
            break;
        case EscapeFunction::ClearRts:
            code = CLRRTS;
            break;
        case EscapeFunction::SetDtr:
            code = SETDTR;
            break;
        case EscapeFunction::ClearDtr:
            code = CLRDTR;
            break;
    }
    if (!::EscapeCommFunction(p->handle, code)) {
        const DWORD error = ::GetLastError();
        if (isGoneError(error)) {
            giveUp(*p, error);
            return p->failure;
        }
        return CommError(CommError::Code::Unsupported, systemText(error));
    }
    switch (function) {
        case EscapeFunction::SetRts:
        case EscapeFunction::ClearRts:
            p->rtsSet = function == EscapeFunction::SetRts;
            break;
        case EscapeFunction::SetDtr:
        case EscapeFunction::ClearDtr:
            p->dtrSet = function == EscapeFunction::SetDtr;
            break;
    }
    return {};
}

void Win32CommDriver::collectWrites(Port& p, bool wait) {
    while (!p.writes.empty()) {
        Write& w = *p.writes.front();
        DWORD written = 0;
        if (!::GetOverlappedResult(p.handle, &w.overlapped, &written, wait ? TRUE : FALSE)) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_IO_INCOMPLETE) {
                return;  // still on its way; the writes after it are too
            }
            p.spareEvents.push_back(w.overlapped.hEvent);
            p.writes.pop_front();
            // A write that the program discarded ends as aborted; that is no failure.
            if (error != ERROR_OPERATION_ABORTED && !p.failed) {
                giveUp(p, error);
            }
            continue;
        }
        p.spareEvents.push_back(w.overlapped.hEvent);
        p.writes.pop_front();
    }
}

CommError Win32CommDriver::writeComm(int id, const std::uint8_t* data, int n) {
    Port* p = find(id);
    if (!p || p->failed) {
        return p ? p->failure : CommError::notOpen();
    }
    if (const CommError refused = std::exchange(p->handOverError, CommError()); refused.failed()) {
        return refused;
    }
    if (n <= 0) {
        return {};
    }
    // The bytes go to the device when the event loop comes to its posted calls, once the
    // callbacks of this pass are done, or before anything else is asked of the port,
    // whichever is first: a page is one write and not one for each of its bytes. A posted
    // call, not a callback of the scheduler: it needs no wake-up of its own.
    p->toHandOver.append(reinterpret_cast<const char*>(data), n);
    if (!p->handOverPosted) {
        p->handOverPosted = true;
        QMetaObject::invokeMethod(
            &m_passEnd,
            [this, id] {
                if (Port* port = find(id); port && port->handOverPosted) {
                    handOver(*port);
                }
            },
            Qt::QueuedConnection);
    }
    const platform::TimeNs now = m_scheduler.now();
    p->doneAt = std::max(now, p->doneAt) + n * kByteTimeNs;
    return {};
}

void Win32CommDriver::handOver(Port& p) {
    p.handOverPosted = false;
    if (p.toHandOver.isEmpty()) {
        return;
    }
    auto w = std::make_unique<Write>();
    w->bytes = std::exchange(p.toHandOver, QByteArray());
    if (p.failed) {
        return;
    }
    collectWrites(p, false);
    if (p.failed) {
        return;
    }
    if (p.spareEvents.empty()) {
        w->overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!w->overlapped.hEvent) {
            p.handOverError = CommError(CommError::Code::Other, systemText(::GetLastError()));
            return;
        }
    } else {
        // The write sets it to not signalled as it starts.
        w->overlapped.hEvent = p.spareEvents.back();
        p.spareEvents.pop_back();
    }
    if (!::WriteFile(p.handle, w->bytes.constData(), static_cast<DWORD>(w->bytes.size()), nullptr,
                     &w->overlapped)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING) {
            p.spareEvents.push_back(w->overlapped.hEvent);
            if (isGoneError(error)) {
                giveUp(p, error);
                return;
            }
            p.handOverError = CommError(CommError::Code::Other, systemText(error));
            return;
        }
    }
    p.writes.push_back(std::move(w));
    collectWrites(p, false);
}

CommError Win32CommDriver::readComm(int id, std::uint8_t* data, int n, int& taken) {
    taken = 0;
    Port* p = find(id);
    if (!p) {
        return CommError::notOpen();
    }
    if (p->failed) {
        if (p->failureToReport) {
            p->failureToReport = false;
            return p->failure;
        }
        return {};
    }
    if (n <= 0) {
        return {};
    }
    handOver(*p);
    collectWrites(*p, false);
    if (p->failed) {
        p->failureToReport = false;
        return p->failure;
    }
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(p->handle, &errors, &status)) {
        giveUp(*p, ::GetLastError());
        p->failureToReport = false;
        return p->failure;
    }
    const std::uint16_t line = lineErrorsOf(errors);
    const CommError met = line != 0 ? CommError::line(line) : CommError();
    // Only what has arrived is asked for, so the read is done at once (Wine lets an
    // overlapped read wait for its first byte whatever the time-outs say).
    const DWORD waiting = std::min<DWORD>(static_cast<DWORD>(n), status.cbInQue);
    if (waiting == 0) {
        return met;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = p->readEvent;
    DWORD got = 0;
    bool ok = ::ReadFile(p->handle, data, waiting, nullptr, &overlapped) != 0;
    DWORD error = ok ? ERROR_SUCCESS : ::GetLastError();
    if (ok || error == ERROR_IO_PENDING) {
        // The time-outs end the read at once; this collects it.
        ok = ::GetOverlappedResult(p->handle, &overlapped, &got, TRUE) != 0;
        error = ok ? ERROR_SUCCESS : ::GetLastError();
    }
    if (!ok) {
        if (isGoneError(error)) {
            giveUp(*p, error);
            p->failureToReport = false;
            return p->failure;
        }
        return CommError(CommError::Code::Other, systemText(error));
    }
    taken = static_cast<int>(got);
    return met;
}

CommError Win32CommDriver::flushComm(int id, Queue queue) {
    Port* p = find(id);
    if (!p) {
        return CommError::notOpen();
    }
    // What was written goes to the device first, as the calls came: a discard of what is
    // still to be sent takes it too.
    handOver(*p);
    if (queue == Queue::Transmit) {
        p->doneAt = m_scheduler.now();
    }
    // A failed device has nothing left to discard; failing here would keep a dead port
    // open and the port name taken until the program ends.
    if (p->failed) {
        return {};
    }
    const DWORD what =
        queue == Queue::Transmit ? PURGE_TXABORT | PURGE_TXCLEAR : PURGE_RXABORT | PURGE_RXCLEAR;
    if (!::PurgeComm(p->handle, what)) {
        const DWORD error = ::GetLastError();
        if (isGoneError(error)) {
            giveUp(*p, error);
            return {};
        }
        return CommError(CommError::Code::Other, systemText(error));
    }
    if (queue == Queue::Transmit) {
        collectWrites(*p, true);
    }
    return {};
}

CommError Win32CommDriver::closeComm(int id) {
    Port* p = find(id);
    if (!p) {
        return CommError::notOpen();
    }
    closeDevice(*p);
    m_ports[id].reset();
    return {};
}

void Win32CommDriver::closeDevice(Port& p) {
    handOver(p);
    if (p.handle == INVALID_HANDLE_VALUE) {
        return;
    }
    // The bytes already written go out; the close waits for them.
    collectWrites(p, true);
    // The line settings name the lines as they are, so that a driver that puts them back as
    // its settings say on the close leaves DTR set (the radio off) and RTS as it was.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (::GetCommState(p.handle, &dcb)) {
        dcb.fDtrControl = p.dtrSet ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
        dcb.fRtsControl = p.rtsSet ? RTS_CONTROL_ENABLE : RTS_CONTROL_DISABLE;
        ::SetCommState(p.handle, &dcb);
    }
    ::CloseHandle(p.handle);
    p.handle = INVALID_HANDLE_VALUE;
    closeEvents(p);
}

void Win32CommDriver::closeEvents(Port& p) {
    for (const HANDLE event : p.spareEvents) {
        ::CloseHandle(event);
    }
    p.spareEvents.clear();
    if (p.readEvent) {
        ::CloseHandle(p.readEvent);
        p.readEvent = nullptr;
    }
}

void Win32CommDriver::giveUp(Port& p, unsigned long error) {
    p.failed = true;
    p.failureToReport = true;
    p.failure = CommError(
        CommError::Code::Gone,
        QStringLiteral("%1 went away: %2").arg(p.device, systemText(static_cast<DWORD>(error))));
    // Writes still on their way end with the device.
    ::CancelIo(p.handle);
    for (const std::unique_ptr<Write>& w : p.writes) {
        DWORD written = 0;
        ::GetOverlappedResult(p.handle, &w->overlapped, &written, TRUE);
        ::CloseHandle(w->overlapped.hEvent);
    }
    p.writes.clear();
    p.toHandOver.clear();
    ::CloseHandle(p.handle);
    p.handle = INVALID_HANDLE_VALUE;
    closeEvents(p);
}

platform::TimeNs Win32CommDriver::transmitDoneAt(int id) const {
    const Port* p = find(id);
    return p ? p->doneAt : 0;
}

platform::TimeNs Win32CommDriver::now() const {
    return m_scheduler.now();
}

}  // namespace serial
