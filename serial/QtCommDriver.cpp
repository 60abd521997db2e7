#include "QtCommDriver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <utility>

#include "serial/CommDcb.h"
#include "serial/NoPermissionText.h"
#include "serial/PortDevices.h"

namespace serial {

namespace {

bool deviceFailed(QSerialPort::SerialPortError e) {
    // A pulled adapter shows as a resource error, or as reads that find the line hung up.
    return e == QSerialPort::ResourceError || e == QSerialPort::ReadError ||
           e == QSerialPort::WriteError;
}

// QSerialPort names a device that takes no more bytes for now (its buffer full, the system
// answering "try again") with the same resource error as a vanished one. Only a device that
// has hung up or gone bad is given up; the bytes of a full one stay queued for later.
bool deviceGone(QSerialPort& s) {
    const int fd = static_cast<int>(s.handle());
    if (fd < 0) {
        return true;
    }
    pollfd pfd{fd, POLLOUT, 0};
    int r = 0;
    do {
        r = ::poll(&pfd, 1, 0);
    } while (r < 0 && errno == EINTR);
    return r < 0 || (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The device's own path, with every symlink, "." and ".." resolved. A name that does not
// resolve is kept as given, and the open fails on it as it would have.
QString ownPath(const QString& device) {
    const QString canonical = QFileInfo(device).canonicalFilePath();
    return canonical.isEmpty() ? device : canonical;
}

// Opens the device and takes its flock() before anything else touches it: a device that
// another program holds must be left exactly as that program set it up, its line settings and
// its exclusive open included. The descriptor, or -1 with errno (EWOULDBLOCK: another program
// holds the lock; EBUSY: another program holds the device exclusively).
// The cable's lines are switches: DTR set keeps the radio switched off. A tty that hangs up
// on its last close drops DTR, which would switch the radio on again the moment the port is
// closed, or when the program dies with it open. Hang-up is turned off on the device.
void keepLinesOnClose(int fd) {
    termios tio{};
    if (fd >= 0 && ::tcgetattr(fd, &tio) == 0 && (tio.c_cflag & HUPCL)) {
        tio.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
}

int lockDevice(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return -1;
    }
    int r = 0;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r < 0 && errno == EINTR);
    if (r != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// The one close of a device, whichever way it comes: QSerialPort puts back the settings the
// device had when it was opened, hang-up on close among them, so the device is closed while a
// second descriptor still holds it, and that one is closed after hang-up has been turned off
// again: the lines stay as the program set them.
void closeKeepingLines(QSerialPort& serial) {
    if (!serial.isOpen()) {
        return;
    }
    const int fd = static_cast<int>(serial.handle());
    const int keep = fd >= 0 ? ::dup(fd) : -1;
    serial.close();
    if (keep >= 0) {
        keepLinesOnClose(keep);
        ::close(keep);
    }
}

}  // namespace

QtCommDriver::DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

QtCommDriver::DeviceLock& QtCommDriver::DeviceLock::operator=(DeviceLock&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
}

QtCommDriver::DeviceLock::~DeviceLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

QtCommDriver::QtCommDriver(platform::Scheduler& scheduler, DeviceLookup lookup)
    : m_scheduler(scheduler), m_lookup(lookup ? std::move(lookup) : PortDevices().lookup()) {}

QtCommDriver::~QtCommDriver() {
    // A port still open here (a close that stopped at a failed discard, a program that ends
    // with the port open) is closed as every port is, never by QSerialPort's own destruction.
    for (std::unique_ptr<Port>& port : m_ports) {
        if (port && port->serial) {
            closeKeepingLines(*port->serial);
        }
        port.reset();
    }
}

QtCommDriver::Port* QtCommDriver::find(int id) {
    return id >= 0 && id < kPorts ? m_ports[id].get() : nullptr;
}

const QtCommDriver::Port* QtCommDriver::find(int id) const {
    return id >= 0 && id < kPorts ? m_ports[id].get() : nullptr;
}

CommError QtCommDriver::openComm(const std::string& name, std::uint16_t rxQueueSize,
                                 std::uint16_t txQueueSize, int& id) {
    // The system's own queues hold what arrives; ours must never drop a byte, whatever size
    // the caller asked for.
    (void)rxQueueSize;
    (void)txQueueSize;
    const int index = PortDevices::portIndex(QString::fromStdString(name));
    const std::optional<PortDevice> found = index >= 0 ? m_lookup(name) : std::nullopt;
    if (!found || found->device.isEmpty()) {
        return CommError(CommError::Code::NotFound);
    }
    const PortDevice& port = *found;
    const QString& device = port.device;
    const auto refused = [&port](CommError::Code code, const QString& reason = {}) {
        return CommError(code, PortDevices::openFailureText(port, code, reason));
    };
    if (m_ports[index]) {
        return refused(CommError::Code::Busy, QStringLiteral("this program has it open"));
    }
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    const bool exists = ::stat(path.constData(), &st) == 0;
    if (!exists && errno == ELOOP) {
        return refused(CommError::Code::Other,
                       QStringLiteral("its symbolic links lead round in a loop"));
    }
    if (!exists && errno != EACCES) {
        return refused(CommError::Code::NotFound);
    }
    // QSerialPort names a refused device and a held one alike; only the first is the user's
    // to mend, so it is told apart here.
    if (!exists || (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)) {
        const QString where = PortDevices::shownName(port) == device
                                  ? device
                                  : QStringLiteral("%1 (%2)").arg(device, port.portName);
        return CommError(CommError::Code::Denied, noPermissionText(where, device));
    }
    if (!S_ISCHR(st.st_mode)) {
        return refused(CommError::Code::Unsupported);
    }
    // Whatever name the device was given, it is opened by its own path, so QSerialPort's lock
    // file is the same one for every name. The flock() is on the device node itself, which
    // every name leads to.
    const QString openPath = ownPath(device);
    const int lockFd = lockDevice(openPath);
    const int lockError = lockFd >= 0 ? 0 : errno;
    if (lockError == EWOULDBLOCK || lockError == EBUSY) {
        return refused(CommError::Code::Busy);
    }
    DeviceLock lock(lockFd);

    auto serial = std::make_unique<QSerialPort>();
    serial->setPortName(openPath);
    serial->setBaudRate(QSerialPort::Baud9600);
    serial->setDataBits(QSerialPort::Data8);
    serial->setParity(QSerialPort::NoParity);
    serial->setStopBits(QSerialPort::OneStop);
    serial->setFlowControl(QSerialPort::NoFlowControl);
    serial->setReadBufferSize(0);
    // QSerialPort takes the device for this program alone (a lock file and an exclusive
    // open), so a second program is refused instead of sharing the line.
    if (!serial->open(QIODevice::ReadWrite)) {
        switch (serial->error()) {
            case QSerialPort::DeviceNotFoundError:
                // What is there but no serial device QSerialPort names as not found too.
                return refused(CommError::Code::Unsupported);
            case QSerialPort::UnsupportedOperationError:  // not a serial device
                return refused(CommError::Code::Unsupported);
            case QSerialPort::PermissionError:  // the lock or the device is held
            case QSerialPort::OpenError:
                return refused(CommError::Code::Busy);
            default:
                return refused(CommError::Code::Other, serial->errorString());
        }
    }
    keepLinesOnClose(static_cast<int>(serial->handle()));
    // Any other refusal of the lock's open met QSerialPort's open too, which described it
    // above. A device that opened for it all the same is not known to be this program's alone.
    if (!lock.isHeld()) {
        closeKeepingLines(*serial);
        return refused(CommError::Code::Other, qt_error_string(lockError));
    }
    serial->clearError();

    auto opened = std::make_unique<Port>();
    opened->lock = std::move(lock);
    opened->device = device;
    opened->doneAt = m_scheduler.now();
    QSerialPort* raw = serial.get();
    // Errors found while the event loop serves the device come here later, outside
    // QSerialPort's own handlers, where the device can be closed safely. The device object
    // is the context, so nothing arrives once the port is closed.
    QObject::connect(
        raw, &QSerialPort::errorOccurred, raw,
        [this, index](QSerialPort::SerialPortError e) {
            Port* p = m_ports[index].get();
            if (p && !p->failed && deviceFailed(e)) {
                if (deviceGone(*p->serial)) {
                    giveUp(*p);
                } else {
                    p->serial->clearError();
                }
            }
        },
        Qt::QueuedConnection);
    opened->serial = std::move(serial);
    m_ports[index] = std::move(opened);
    id = index;
    return {};
}

CommError QtCommDriver::buildCommDcb(const std::string& def, Dcb& dcb) {
    return buildDcbFromText(def, dcb);
}

CommError QtCommDriver::setCommState(int id, const Dcb& dcb) {
    Port* p = find(id);
    if (!p || p->failed) {
        return p ? p->failure : CommError::notOpen();
    }
    const CommError unsupported = checkDcb(dcb);
    if (unsupported.failed()) {
        return unsupported;
    }
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (dcb.parity) {
        case 'n':
            parity = QSerialPort::NoParity;
            break;
        case 'e':
            parity = QSerialPort::EvenParity;
            break;
        case 'o':
            parity = QSerialPort::OddParity;
            break;
        case 'm':
            parity = QSerialPort::MarkParity;
            break;
        case 's':
            parity = QSerialPort::SpaceParity;
            break;
    }
    QSerialPort& s = *p->serial;
    const bool ok =
        s.setBaudRate(static_cast<qint32>(dcb.baudRate)) &&
        s.setDataBits(static_cast<QSerialPort::DataBits>(dcb.byteSize)) && s.setParity(parity) &&
        s.setStopBits(dcb.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        s.setFlowControl(dcb.flowControl ? QSerialPort::HardwareControl
                                         : QSerialPort::NoFlowControl);
    const CommError error = checkError(*p);
    if (ok) {
        return {};
    }
    return error.failed() ? error
                          : CommError(CommError::Code::Unsupported,
                                      QStringLiteral("the device does not take these settings"));
}

CommError QtCommDriver::escapeCommFunction(int id, EscapeFunction function) {
    Port* p = find(id);
    if (!p || p->failed) {
        return p ? p->failure : CommError::notOpen();
    }
    bool ok = false;
    switch (function) {
        case EscapeFunction::SetRts:
            ok = p->serial->setRequestToSend(true);
            break;
        case EscapeFunction::ClearRts:
            ok = p->serial->setRequestToSend(false);
            break;
        case EscapeFunction::SetDtr:
            ok = p->serial->setDataTerminalReady(true);
            break;
        case EscapeFunction::ClearDtr:
            ok = p->serial->setDataTerminalReady(false);
            break;
    }
    // A device without modem lines (a pseudo-terminal) refuses; that must not linger as an
    // error of the port.
    const CommError error = checkError(*p);
    if (ok) {
        return {};
    }
    return error.failed() ? error
                          : CommError(CommError::Code::Unsupported,
                                      QStringLiteral("the device has no modem lines"));
}

CommError QtCommDriver::writeComm(int id, const std::uint8_t* data, int n) {
    Port* p = find(id);
    if (!p || p->failed) {
        return p ? p->failure : CommError::notOpen();
    }
    if (n <= 0) {
        return {};
    }
    const qint64 queued = p->serial->write(reinterpret_cast<const char*>(data), n);
    if (queued == n) {
        // Hand the bytes to the device now: the event loop may not run before the radio
        // must have them.
        p->serial->flush();
    }
    const CommError error = checkError(*p);
    if (queued != n || p->failed) {
        return p->failed        ? p->failure
               : error.failed() ? error
                                : CommError(CommError::Code::Other, p->serial->errorString());
    }
    const platform::TimeNs now = m_scheduler.now();
    p->doneAt = std::max(now, p->doneAt) + n * kByteTimeNs;
    return {};
}

void QtCommDriver::pump(Port& p) {
    QSerialPort& s = *p.serial;
    if (s.bytesToWrite() > 0) {
        s.flush();
        checkError(p);
        if (p.failed) {
            return;
        }
    }
    const int fd = static_cast<int>(s.handle());
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, 0);
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
        // Only when bytes wait: an empty waitForReadyRead(0) counts as a time-out error.
        s.waitForReadyRead(0);
        checkError(p);
    }
    if (!p.failed && ready > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        giveUp(p);
    }
}

CommError QtCommDriver::readComm(int id, std::uint8_t* data, int n, int& taken) {
    taken = 0;
    Port* p = find(id);
    if (!p) {
        return CommError::notOpen();
    }
    if (n <= 0) {
        return {};
    }
    if (!p->failed) {
        pump(*p);
    }
    if (p->failed) {
        // What arrived before the device failed is still delivered, then the failure once.
        if (!p->salvaged.isEmpty()) {
            taken = std::min<int>(n, static_cast<int>(p->salvaged.size()));
            std::copy_n(p->salvaged.constData(), taken, reinterpret_cast<char*>(data));
            p->salvaged.remove(0, taken);
            return {};
        }
        if (p->failureToReport) {
            p->failureToReport = false;
            return p->failure;
        }
        return {};
    }
    const qint64 available = p->serial->bytesAvailable();
    const qint64 take = std::min<qint64>(n, available);
    if (take > 0) {
        const qint64 got = p->serial->read(reinterpret_cast<char*>(data), take);
        taken = got < 0 ? 0 : static_cast<int>(got);
    }
    return {};
}

CommError QtCommDriver::flushComm(int id, Queue queue) {
    Port* p = find(id);
    if (!p) {
        return CommError::notOpen();
    }
    if (queue == Queue::Transmit) {
        p->doneAt = m_scheduler.now();
    } else {
        p->salvaged.clear();
    }
    // A failed device has nothing left to discard; failing here would keep a dead port
    // open and the port name taken until the program ends.
    if (p->failed) {
        return {};
    }
    const bool ok =
        p->serial->clear(queue == Queue::Transmit ? QSerialPort::Output : QSerialPort::Input);
    const CommError error = checkError(*p);
    if (ok || p->failed) {
        return {};
    }
    return error.failed() ? error : CommError(CommError::Code::Other, p->serial->errorString());
}

CommError QtCommDriver::closeComm(int id) {
    Port* p = find(id);
    if (!p) {
        return CommError::notOpen();
    }
    closeKeepingLines(*p->serial);
    m_ports[id].reset();
    return {};
}

platform::TimeNs QtCommDriver::transmitDoneAt(int id) const {
    const Port* p = find(id);
    return p ? p->doneAt : 0;
}

platform::TimeNs QtCommDriver::now() const {
    return m_scheduler.now();
}

CommError QtCommDriver::checkError(Port& p) {
    const QSerialPort::SerialPortError e = p.serial->error();
    if (e == QSerialPort::NoError) {
        return {};
    }
    const CommError error(CommError::Code::Other, p.serial->errorString());
    if (deviceFailed(e) && deviceGone(*p.serial)) {
        giveUp(p);
        return p.failure;
    }
    p.serial->clearError();
    return error;
}

void QtCommDriver::giveUp(Port& p) {
    p.failed = true;
    p.failureToReport = true;
    p.failure =
        CommError(CommError::Code::Gone,
                  QStringLiteral("%1 went away: %2").arg(p.device, p.serial->errorString()));
    p.salvaged += p.serial->readAll();
    // Closing ends the flood of errors a vanished device raises while it stays open.
    closeKeepingLines(*p.serial);
    p.serial->clearError();
}

}  // namespace serial
