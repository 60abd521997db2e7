#include "QtCommDriver.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QtGlobal>
#include <algorithm>
#include <utility>

#include "serial/CommDcb.h"
#include "serial/PortDevices.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif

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
#ifdef Q_OS_UNIX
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
#else
    (void)s;
    return true;
#endif
}

#ifdef Q_OS_UNIX
QString accessDeniedText(const QString& device, const std::string& name, gid_t gid) {
    const QString where = QStringLiteral("%1 (%2)").arg(device, QString::fromStdString(name));
    QString group;
    if (const struct group* g = ::getgrgid(gid)) {
        group = QString::fromLocal8Bit(g->gr_name);
    }
    if (group.isEmpty() || group == QLatin1String("root")) {
        return QStringLiteral(
                   "Permission denied on %1: this user may not use the device. The user must "
                   "belong to the group that owns it (on Debian the serial ports belong to "
                   "\"dialout\"); log in again after joining it.")
            .arg(where);
    }
    return QStringLiteral(
               "Permission denied on %1: this user may not use the device. Make the user a "
               "member of the group \"%2\" that owns it (sudo adduser $USER %2), then log in "
               "again.")
        .arg(where, group);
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
#endif

}  // namespace

QtCommDriver::DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

QtCommDriver::DeviceLock& QtCommDriver::DeviceLock::operator=(DeviceLock&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
}

QtCommDriver::DeviceLock::~DeviceLock() {
#ifdef Q_OS_UNIX
    if (m_fd >= 0) {
        ::close(m_fd);
    }
#endif
}

QtCommDriver::QtCommDriver(platform::Scheduler& scheduler, DeviceLookup lookup)
    : m_scheduler(scheduler), m_lookup(lookup ? std::move(lookup) : PortDevices().lookup()) {}

QtCommDriver::~QtCommDriver() = default;

QString QtCommDriver::deviceForPort(const std::string& name) const {
    return m_lookup(name);
}

QtCommDriver::Port* QtCommDriver::find(int id) {
    return id >= 0 && id < kPorts ? m_ports[id].get() : nullptr;
}

const QtCommDriver::Port* QtCommDriver::find(int id) const {
    return id >= 0 && id < kPorts ? m_ports[id].get() : nullptr;
}

OpenResult QtCommDriver::openComm(const std::string& name, std::uint16_t rxQueueSize,
                                  std::uint16_t txQueueSize) {
    // The system's own queues hold what arrives; ours must never drop a byte, whatever size
    // the caller asked for.
    (void)rxQueueSize;
    (void)txQueueSize;
    const auto index =
        static_cast<int>(PortDevices::portNames().indexOf(QString::fromStdString(name)));
    if (index < 0) {
        return {OpenFailure::kBadId, {}};
    }
    if (m_ports[index]) {
        return {OpenFailure::kAlreadyOpen, {}};
    }
    const QString device = deviceForPort(name);
    DeviceLock lock;

#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    const bool found = ::stat(path.constData(), &st) == 0;
    if (!found && errno != EACCES) {
        return {OpenFailure::kBadId, {}};
    }
    // QSerialPort names a refused device and a held one alike; only the first is the user's
    // to mend, so it is told apart here.
    if (!found || (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)) {
        return {OpenFailure::kAccessDenied, accessDeniedText(device, name, found ? st.st_gid : 0)};
    }
    // Whatever name the device was given, it is opened by its own path, so QSerialPort's lock
    // file is the same one for every name. The flock() is on the device node itself, which
    // every name leads to.
    const QString openPath = ownPath(device);
    const int lockFd = lockDevice(openPath);
    const int lockError = lockFd >= 0 ? 0 : errno;
    if (lockError == EWOULDBLOCK || lockError == EBUSY) {
        return {OpenFailure::kAlreadyOpen, {}};
    }
    lock = DeviceLock(lockFd);
#else
    const QString openPath = device;
#endif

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
            case QSerialPort::UnsupportedOperationError:  // not a serial device
                return {OpenFailure::kBadId, {}};
            case QSerialPort::PermissionError:  // the lock or the device is held
            case QSerialPort::OpenError:
                return {OpenFailure::kAlreadyOpen, {}};
            default:
                return {OpenFailure::kSystemRefused,
                        QStringLiteral("Cannot open %1 (%2): %3")
                            .arg(device, QString::fromStdString(name), serial->errorString())};
        }
    }
#ifdef Q_OS_UNIX
    // Any other refusal of the lock's open met QSerialPort's open too, which described it
    // above. A device that opened for it all the same is not known to be this program's alone.
    if (!lock.isHeld()) {
        serial->close();
        return {OpenFailure::kSystemRefused,
                QStringLiteral("Cannot open %1 (%2): %3")
                    .arg(device, QString::fromStdString(name), qt_error_string(lockError))};
    }
#endif
    serial->clearError();

    auto port = std::make_unique<Port>();
    port->lock = std::move(lock);
    port->device = device;
    port->doneAt = m_scheduler.now();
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
    port->serial = std::move(serial);
    m_ports[index] = std::move(port);
    return {index, {}};
}

int QtCommDriver::buildCommDcb(const std::string& def, Dcb& dcb) {
    return buildDcbFromText(def, dcb);
}

int QtCommDriver::setCommState(int id, const Dcb& dcb) {
    Port* p = find(id);
    if (!p) {
        return OpenFailure::kNotOpen;
    }
    if (p->failed) {
        return -1;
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
        default:
            return -1;
    }
    if (dcb.byteSize < 5 || dcb.byteSize > 8 || (dcb.stopBits != 1 && dcb.stopBits != 2) ||
        dcb.baudRate == 0 || dcb.baudRate > 4'000'000) {
        return -1;
    }
    QSerialPort& s = *p->serial;
    const bool ok =
        s.setBaudRate(static_cast<qint32>(dcb.baudRate)) &&
        s.setDataBits(static_cast<QSerialPort::DataBits>(dcb.byteSize)) && s.setParity(parity) &&
        s.setStopBits(dcb.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
        s.setFlowControl(dcb.flowControl ? QSerialPort::HardwareControl
                                         : QSerialPort::NoFlowControl);
    checkError(*p);
    return ok ? 0 : -1;
}

int QtCommDriver::escapeCommFunction(int id, EscapeFunction function) {
    Port* p = find(id);
    if (!p) {
        return OpenFailure::kNotOpen;
    }
    if (p->failed) {
        return -1;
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
    checkError(*p);
    return ok ? 0 : -1;
}

int QtCommDriver::writeComm(int id, const std::uint8_t* data, int n) {
    Port* p = find(id);
    if (!p) {
        return OpenFailure::kNotOpen;
    }
    if (p->failed || n < 0) {
        return -1;
    }
    if (n == 0) {
        return 0;
    }
    const qint64 queued = p->serial->write(reinterpret_cast<const char*>(data), n);
    if (queued == n) {
        // Hand the bytes to the device now: the event loop may not run before the radio
        // must have them.
        p->serial->flush();
    }
    checkError(*p);
    if (queued != n || p->failed) {
        return -1;
    }
    const platform::TimeNs now = m_scheduler.now();
    p->doneAt = std::max(now, p->doneAt) + n * kByteTimeNs;
    return n;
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
#ifdef Q_OS_UNIX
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
#else
    s.waitForReadyRead(0);
    checkError(p);
#endif
}

int QtCommDriver::readComm(int id, std::uint8_t* data, int n) {
    Port* p = find(id);
    if (!p) {
        return OpenFailure::kNotOpen;
    }
    if (n <= 0) {
        return 0;
    }
    if (!p->failed) {
        pump(*p);
    }
    if (p->failed) {
        // What arrived before the device failed is still delivered, then the failure once.
        if (!p->salvaged.isEmpty()) {
            const int take = std::min<int>(n, static_cast<int>(p->salvaged.size()));
            std::copy_n(p->salvaged.constData(), take, reinterpret_cast<char*>(data));
            p->salvaged.remove(0, take);
            return take;
        }
        if (p->failureToReport) {
            p->failureToReport = false;
            p->errorWord |= CommError::kDeviceFailed;
            return -1;
        }
        return 0;
    }
    const qint64 available = p->serial->bytesAvailable();
    const qint64 take = std::min<qint64>(n, available);
    if (take <= 0) {
        return 0;
    }
    const qint64 got = p->serial->read(reinterpret_cast<char*>(data), take);
    return got < 0 ? 0 : static_cast<int>(got);
}

std::uint16_t QtCommDriver::getCommError(int id) {
    Port* p = find(id);
    if (!p) {
        return 0;
    }
    const std::uint16_t w = p->errorWord;
    p->errorWord = 0;
    return w;
}

int QtCommDriver::flushComm(int id, Queue queue) {
    Port* p = find(id);
    if (!p) {
        return OpenFailure::kNotOpen;
    }
    if (queue == Queue::Transmit) {
        p->doneAt = m_scheduler.now();
    } else {
        p->salvaged.clear();
    }
    // A failed device has nothing left to discard; failing here would keep a dead port
    // open and the port name taken until the program ends.
    if (p->failed) {
        return 0;
    }
    const bool ok =
        p->serial->clear(queue == Queue::Transmit ? QSerialPort::Output : QSerialPort::Input);
    checkError(*p);
    return ok || p->failed ? 0 : -1;
}

namespace {
// The cable's lines are switches: DTR set keeps the radio switched off. A tty that hangs up
// on its last close drops DTR, which would switch the radio on again the moment the port is
// closed. So the port is closed while a second descriptor still holds the device, and that
// one is closed after hang-up has been turned off: the lines stay as the program set them.
void closeKeepingLines(QSerialPort& serial) {
#ifdef Q_OS_UNIX
    const int fd = static_cast<int>(serial.handle());
    const int keep = fd >= 0 ? ::dup(fd) : -1;
    serial.close();
    if (keep >= 0) {
        termios tio{};
        if (::tcgetattr(keep, &tio) == 0 && (tio.c_cflag & HUPCL)) {
            tio.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
            ::tcsetattr(keep, TCSANOW, &tio);
        }
        ::close(keep);
    }
#else
    serial.close();
#endif
}
}  // namespace

int QtCommDriver::closeComm(int id) {
    Port* p = find(id);
    if (!p) {
        return OpenFailure::kNotOpen;
    }
    if (p->serial->isOpen()) {
        closeKeepingLines(*p->serial);
    }
    m_ports[id].reset();
    return 0;
}

platform::TimeNs QtCommDriver::transmitDoneAt(int id) const {
    const Port* p = find(id);
    return p ? p->doneAt : 0;
}

platform::TimeNs QtCommDriver::now() const {
    return m_scheduler.now();
}

void QtCommDriver::checkError(Port& p) {
    const QSerialPort::SerialPortError e = p.serial->error();
    if (e == QSerialPort::NoError) {
        return;
    }
    if (deviceFailed(e) && deviceGone(*p.serial)) {
        giveUp(p);
    } else {
        p.serial->clearError();
    }
}

void QtCommDriver::giveUp(Port& p) {
    p.failed = true;
    p.failureToReport = true;
    p.salvaged += p.serial->readAll();
    // Closing ends the flood of errors a vanished device raises while it stays open.
    p.serial->close();
    p.serial->clearError();
}

}  // namespace serial
