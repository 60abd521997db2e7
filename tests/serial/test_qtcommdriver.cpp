#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/Dialogs.h"
#include "platform/RecordingDialogs.h"
#include "platform/VirtualScheduler.h"
#include "serial/PortDevices.h"
#include "serial/QtCommDriver.h"
#include "serial/SerialPort.h"
#include "tests/FaultyDriver.h"
#include "tests/Skip.h"
#include "tests/SpecialFiles.h"

using namespace serial;
using platform::ms;

namespace {

constexpr int kDeadlineMs = 10'000;

// A pseudo-terminal pair: the port object opens the slave as COM1, the test plays the far
// end on the master.
struct Pty {
    Pty() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            slave = QString::fromLocal8Bit(::ptsname(master));
            ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty() { closeMaster(); }
    void closeMaster() {
        if (master >= 0) {
            ::close(master);
            master = -1;
        }
    }
    bool ok() const { return master >= 0 && !slave.isEmpty(); }

    void send(const std::vector<std::uint8_t>& bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t w = ::write(master, bytes.data() + done, bytes.size() - done);
            if (w > 0) {
                done += static_cast<std::size_t>(w);
            } else if (errno != EAGAIN && errno != EINTR) {
                return;
            }
        }
    }

    // Reads what the port sent until n bytes are in or the deadline passes; `pump` runs
    // between reads so the driver can hand on what it still queues.
    template <class Pump>
    std::vector<std::uint8_t> receive(std::size_t n, Pump pump) const {
        std::vector<std::uint8_t> out;
        QDeadlineTimer deadline(kDeadlineMs);
        while (out.size() < n && !deadline.hasExpired()) {
            pollfd pfd{master, POLLIN, 0};
            if (::poll(&pfd, 1, 10) > 0) {
                std::uint8_t buf[512];
                const ssize_t r = ::read(master, buf, sizeof buf);
                if (r > 0) {
                    out.insert(out.end(), buf, buf + r);
                }
            }
            pump();
        }
        return out;
    }

    int master = -1;
    QString slave;
};

// The identifier an open gives, or -1 when it fails.
int opened(CommDriver& driver, const char* name) {
    int id = -1;
    return driver.openComm(name, 512, 700, id).ok() ? id : -1;
}
CommError::Code openFailure(CommDriver& driver, const char* name) {
    int id = -1;
    return driver.openComm(name, 512, 700, id).code();
}

std::vector<std::uint8_t> pattern(int n) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    }
    return out;
}

// Polls without ever running the event loop until n bytes came in or the deadline passed;
// every poll must stay within the receive buffer's 129 bytes.
std::vector<std::uint8_t> pollFor(SerialPort& port, std::size_t n, bool* overLong) {
    std::vector<std::uint8_t> got;
    QDeadlineTimer deadline(kDeadlineMs);
    while (got.size() < n && !deadline.hasExpired()) {
        const int k = port.poll().result;
        if (k > 129) {
            *overLong = true;
        }
        got.insert(got.end(), port.rxBuffer().begin(), port.rxBuffer().begin() + k);
        if (k == 0) {
            std::this_thread::yield();
        }
    }
    return got;
}

// One program run against a pseudo-terminal: real time for the device, virtual time for
// the driver's clock, so when a burst has left the line can be checked exactly.
struct Rig {
    explicit Rig(const Pty& pty) { qputenv("VORLIX_COM1", pty.slave.toLocal8Bit()); }
    ~Rig() { qunsetenv("VORLIX_COM1"); }

    platform::VirtualScheduler clock;
    QtCommDriver driver{clock};
    platform::RecordingDialogs dialogs{QStringLiteral("RadLoad")};
    SerialPort port{driver};

    // The port's operations as its owner makes them, showing the messages they bring.
    void open(const QString& name) { show(port.open(name, 512, 700)); }
    std::uint8_t poll() { return static_cast<std::uint8_t>(show(port.poll()) & 0xFF); }
    int show(const PortOutcome& outcome) {
        if (!outcome.message.isEmpty()) {
            dialogs.showMessage(outcome.message);
        }
        return outcome.result;
    }
};

}  // namespace

class TestQtCommDriver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The driver opens whatever its lookup names for a port name, whatever the environment
    // says, and nothing for a name the lookup leaves empty.
    void opensTheDeviceItsLookupNames() {
        Pty pty;
        if (!pty.ok()) {
            VORLIX_SKIP("no pseudo-terminal available");
        }
        qputenv("VORLIX_COM2", "/nonexistent/ttyVORLIX");
        platform::VirtualScheduler clock;
        QtCommDriver driver(clock, [&pty](const std::string& name) -> std::optional<PortDevice> {
            if (name != "COM2") {
                return std::nullopt;
            }
            return PortDevice{QStringLiteral("COM2"), pty.slave, DeviceSource::Environment};
        });
        const int id = opened(driver, "COM2");
        qunsetenv("VORLIX_COM2");
        QCOMPARE(id, 1);
        const std::uint8_t byte = 0x41;
        QVERIFY(driver.writeComm(id, &byte, 1).ok());
        QCOMPARE(pty.receive(1, [] {}), std::vector<std::uint8_t>{0x41});
        QCOMPARE(openFailure(driver, "COM1"), CommError::Code::NotFound);
        QVERIFY(driver.closeComm(id).ok());
    }

    void bytesBothWaysWithoutEventLoop() {
        Pty pty;
        if (!pty.ok()) {
            VORLIX_SKIP("no pseudo-terminal available");
        }
        Rig r(pty);
        r.open(QStringLiteral("COM1"));
        QCOMPARE(r.port.statusText(), QStringLiteral("OK"));
        QVERIFY(r.dialogs.texts().isEmpty());

        // A pseudo-terminal has no modem lines: the driver refuses, the port object ignores
        // it, and nothing of it stays behind to disturb reads and writes.
        QVERIFY(r.driver.escapeCommFunction(r.port.commId(), EscapeFunction::SetDtr).failed());
        r.port.setRts();
        r.port.clearDtr();
        r.port.setDtr();
        r.port.clearRts();
        r.port.discardQueues();

        // Nothing waiting: the poll returns 0 at once with the marker in place.
        QElapsedTimer t;
        t.start();
        QCOMPARE(r.poll(), 0);
        QCOMPARE(r.port.rxBuffer()[0], SerialPort::kNoDataMarker);
        QVERIFY2(t.elapsed() < kDeadlineMs, "an empty poll waited");

        // Radio to program: bytes are seen by polls alone, never by the event loop; 200 of
        // them come in polls of at most 129.
        bool overLong = false;
        pty.send(pattern(200));
        QCOMPARE(pollFor(r.port, 200, &overLong), pattern(200));
        QVERIFY(!overLong);
        QCOMPARE(r.poll(), 0);

        // Program to radio: a send reaches the device at once, with nothing else run after it.
        r.port.sendByte(0x41);
        QCOMPARE(pty.receive(1, [] {}), std::vector<std::uint8_t>{0x41});
        // A burst larger than the transmit queue asked for goes out whole and in order,
        // also without the event loop.
        const std::vector<std::uint8_t> burst = pattern(771);
        for (const std::uint8_t b : burst) {
            r.port.sendByte(b);
        }
        QCOMPARE(r.port.statusText(), QStringLiteral("OK"));
        QCOMPARE(pty.receive(burst.size(), [&] { r.poll(); }), burst);
        QVERIFY(r.dialogs.texts().isEmpty());

        r.port.close();
        QCOMPARE(r.port.statusText(), QStringLiteral("Close OK"));
    }

    // Closing must not hang up the line: on the service cable a dropped DTR switches the
    // radio on again. The device is left without hang-up-on-close after the port closes.
    // The cable's DTR keeps the radio off only while nothing drops it: every way the port
    // ends leaves hang-up on close turned off, so the last close of the device leaves the
    // lines as the program set them.
    void everyCloseLeavesTheLinesAlone_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("the port's close") << "close";
        QTest::newRow("a close that stops at a failed discard, then the driver goes")
            << "failed discard";
        QTest::newRow("the driver goes with the port open") << "driver goes";
        QTest::newRow("the program ends with the port open") << "program ends";
    }
    void everyCloseLeavesTheLinesAlone() {
        QFETCH(QString, how);
        Pty pty;
        if (!pty.ok()) {
            VORLIX_SKIP("no pseudo-terminal available");
        }
        const QByteArray device = pty.slave.toLocal8Bit();
        const auto hangsUp = [&device] {
            const int probe = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            termios tio{};
            const bool set = probe >= 0 && ::tcgetattr(probe, &tio) == 0 && (tio.c_cflag & HUPCL);
            if (probe >= 0) {
                ::close(probe);
            }
            return set;
        };
        // The device as a system sets a serial port up: it hangs up on the last close.
        {
            const int probe = ::open(device.constData(), O_RDWR | O_NOCTTY);
            QVERIFY(probe >= 0);
            termios tio{};
            QVERIFY(::tcgetattr(probe, &tio) == 0);
            tio.c_cflag |= HUPCL;
            QVERIFY(::tcsetattr(probe, TCSANOW, &tio) == 0);
            ::close(probe);
            QVERIFY(hangsUp());
        }
        if (how == QLatin1String("program ends")) {
            // A program that is killed or ends without closing: the system closes the device.
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            if (child == 0) {
                Rig r(pty);
                r.open(QStringLiteral("COM1"));
                r.port.setDtr();
                ::_exit(r.port.statusText() == QLatin1String("OK") ? 0 : 1);
            }
            int status = -1;
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            platform::VirtualScheduler clock;
            auto driver = std::make_unique<QtCommDriver>(clock);
            testing::FaultyDriver faults(*driver);
            SerialPort port(faults);
            qputenv("VORLIX_COM1", device);
            port.open(QStringLiteral("COM1"), 512, 700);
            qunsetenv("VORLIX_COM1");
            QCOMPARE(port.statusText(), QStringLiteral("OK"));
            port.setDtr();
            if (how == QLatin1String("close")) {
                port.close();
                QCOMPARE(port.statusText(), QStringLiteral("Close OK"));
            } else if (how == QLatin1String("failed discard")) {
                faults.failFlush(Queue::Transmit);
                port.close();
                QCOMPARE(port.statusText(), QStringLiteral("Error5"));
                QVERIFY(port.isOpen());
            }
            driver.reset();
        }
        QVERIFY2(!hangsUp(), "the device still hangs up the line when it is closed");
    }

    // A burst of n bytes queued at t has left the line at max(t, end of the one before) +
    // n byte times; discarding the transmit queue ends it.
    void transmitDoneAtFollowsTheLine() {
        Pty pty;
        if (!pty.ok()) {
            VORLIX_SKIP("no pseudo-terminal available");
        }
        Rig r(pty);
        r.clock.advance(5);
        r.open(QStringLiteral("COM1"));
        const int id = r.port.commId();
        QVERIFY(!r.port.transmitPending());

        const std::uint8_t bytes[10] = {};
        QVERIFY(r.driver.writeComm(id, bytes, 4).ok());
        QCOMPARE(r.driver.transmitDoneAt(id), ms(5) + 4 * kByteTimeNs);
        r.clock.advanceNs(2 * kByteTimeNs);
        QVERIFY(r.driver.writeComm(id, bytes, 3).ok());  // queued behind the first
        QCOMPARE(r.driver.transmitDoneAt(id), ms(5) + 7 * kByteTimeNs);
        r.clock.advanceNs(5 * kByteTimeNs - 1);
        QVERIFY(r.port.transmitPending());
        r.clock.advanceNs(1);
        QVERIFY(!r.port.transmitPending());

        r.clock.advance(100);  // an idle line: the next burst starts now
        r.port.sendByte(0x41);
        QCOMPARE(r.driver.transmitDoneAt(id), r.clock.now() + kByteTimeNs);
        QVERIFY(r.port.transmitPending());
        r.port.discardQueues();
        QCOMPARE(r.driver.transmitDoneAt(id), r.clock.now());
        QVERIFY(!r.port.transmitPending());
        r.port.close();
    }

    void openFailures() {
        Pty pty;
        if (!pty.ok()) {
            VORLIX_SKIP("no pseudo-terminal available");
        }
        Rig r(pty);
        qputenv("VORLIX_COM2", "/nonexistent/ttyVORLIX");
        r.open(QStringLiteral("COM2"));
        qunsetenv("VORLIX_COM2");
        // The port object's own text, and on the line after it which device the port opened
        // and why.
        QCOMPARE(r.dialogs.texts(),
                 QStringList({"Invalid or unsupported device\nCOM2 is /nonexistent/ttyVORLIX "
                              "(environment variable VORLIX_COM2): the device does not exist."}));
        QVERIFY(r.port.openFailed());

        // A device the command line named is called by its own path, never by the port name
        // it is opened under.
        {
            PortDevices devices;
            devices.setCommandLineDevice(QStringLiteral("COM1"),
                                         QStringLiteral("/nonexistent/ttyUSB7"));
            platform::VirtualScheduler clock;
            QtCommDriver driver(clock, devices.lookup());
            SerialPort port(driver);
            QCOMPARE(port.open(QStringLiteral("COM1"), 512, 700).message,
                     QStringLiteral("Invalid or unsupported device\n/nonexistent/ttyUSB7: the "
                                    "device does not exist."));
            // Something there that is no serial device.
            devices.setCommandLineDevice(QStringLiteral("COM1"), QStringLiteral("/"));
            QtCommDriver second(clock, devices.lookup());
            SerialPort other(second);
            QCOMPARE(other.open(QStringLiteral("COM1"), 512, 700).message,
                     QStringLiteral("Invalid or unsupported device\n/: the device is not a "
                                    "serial port."));
            // A name whose links lead round in a loop is there, but leads nowhere.
            QTemporaryDir links;
            const QString loop = links.filePath(QStringLiteral("ttyLOOP"));
            QVERIFY(QFile::link(links.filePath(QStringLiteral("ttyBACK")), loop));
            QVERIFY(QFile::link(loop, links.filePath(QStringLiteral("ttyBACK"))));
            devices.setCommandLineDevice(QStringLiteral("COM1"), loop);
            QtCommDriver third(clock, devices.lookup());
            SerialPort looped(third);
            QCOMPARE(looped.open(QStringLiteral("COM1"), 512, 700).message,
                     loop + QStringLiteral(": the system refused to open it (its symbolic links "
                                           "lead round in a loop)."));
        }

        // The device is held by this program; a second one is refused.
        r.dialogs.clear();
        r.open(QStringLiteral("COM1"));
        QVERIFY(!r.port.openFailed());
        platform::VirtualScheduler otherClock;
        QtCommDriver other(otherClock);
        QCOMPARE(openFailure(other, "COM1"), CommError::Code::Busy);
        QCOMPARE(openFailure(r.driver, "COM1"), CommError::Code::Busy);
        r.port.close();
        const int id = opened(other, "COM1");
        QVERIFY(id >= 0);
        QVERIFY(other.closeComm(id).ok());
    }

    // One device is one device whatever it is called: a second program that names it another
    // way (its own name, a symlink as /dev/serial/by-id/ has, a symlink to that one) is refused
    // while the first holds it, and gets it at once when the first closes it.
    void sameDeviceUnderAnyNameIsOneDevice_data() {
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("secondName");
        QTest::newRow("its own name twice") << "pty"
                                            << "pty";
        QTest::newRow("a symlink") << "pty"
                                   << "link";
        QTest::newRow("a symlink to the symlink") << "pty"
                                                  << "link-to-link";
        QTest::newRow("symlink first, own name second") << "link"
                                                        << "pty";
        QTest::newRow("a path through ..") << "link-to-link"
                                           << "dotted";
    }
    void sameDeviceUnderAnyNameIsOneDevice() {
        QFETCH(QString, firstName);
        QFETCH(QString, secondName);
        Pty pty;
        if (!pty.ok()) {
            VORLIX_SKIP("no pseudo-terminal available");
        }
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("link"));
        const QString linkToLink = dir.filePath(QStringLiteral("link-to-link"));
        QCOMPARE(::symlink(QFile::encodeName(pty.slave).constData(), QFile::encodeName(link)), 0);
        QCOMPARE(::symlink(QFile::encodeName(link).constData(), QFile::encodeName(linkToLink)), 0);
        const QMap<QString, QString> names{
            {"pty", pty.slave},
            {"link", link},
            {"link-to-link", linkToLink},
            {"dotted", QString(pty.slave).replace("/pts/", "/pts/../pts/")},
        };

        platform::VirtualScheduler clock;
        QtCommDriver first(clock);
        QtCommDriver second(clock);
        qputenv("VORLIX_COM1", QFile::encodeName(names[firstName]));
        const int id = opened(first, "COM1");
        QVERIFY(id >= 0);
        qputenv("VORLIX_COM1", QFile::encodeName(names[secondName]));
        qputenv("VORLIX_COM2", QFile::encodeName(names[secondName]));
        QCOMPARE(openFailure(second, "COM1"), CommError::Code::Busy);
        // The same program too, when two of its ports name one device.
        QCOMPARE(openFailure(first, "COM2"), CommError::Code::Busy);
        qunsetenv("VORLIX_COM2");

        QVERIFY(first.closeComm(id).ok());
        const int again = opened(second, "COM1");
        qunsetenv("VORLIX_COM1");
        QVERIFY(again >= 0);
        QVERIFY(second.closeComm(again).ok());
    }

    // A program on QSerialPort that holds the device by its own name is seen through its lock
    // file by a program that names the device through a symlink.
    void lockFileHoldIsSeenUnderAnyName() {
        Pty pty;
        if (!pty.ok()) {
            VORLIX_SKIP("no pseudo-terminal available");
        }
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("link"));
        QCOMPARE(::symlink(QFile::encodeName(pty.slave).constData(), QFile::encodeName(link)), 0);
        QSerialPort other;
        other.setPortName(pty.slave);
        QVERIFY(other.open(QIODevice::ReadWrite));

        platform::VirtualScheduler clock;
        QtCommDriver driver(clock);
        qputenv("VORLIX_COM1", QFile::encodeName(link));
        QCOMPARE(openFailure(driver, "COM1"), CommError::Code::Busy);
        other.close();
        const int id = opened(driver, "COM1");
        qunsetenv("VORLIX_COM1");
        QVERIFY(id >= 0);
        QVERIFY(driver.closeComm(id).ok());
    }

    // Other serial tools hold a device with flock(), as this driver does. A device such a tool
    // holds is refused and left as that tool set it up; this driver's own hold is seen by such
    // a tool and ends when the port closes.
    void flockHoldIsHonouredBothWays() {
        Pty pty;
        if (!pty.ok()) {
            VORLIX_SKIP("no pseudo-terminal available");
        }
        const QByteArray device = QFile::encodeName(pty.slave);
        const int other = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(other >= 0);
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        QCOMPARE(::ioctl(other, TIOCEXCL), 0);

        Rig r(pty);
        r.open(QStringLiteral("COM1"));
        QVERIFY(r.port.openFailed());
        QCOMPARE(r.dialogs.texts(),
                 QStringList({"The device is already open\nCOM1 is " + pty.slave +
                              " (environment variable VORLIX_COM1): the device is in use by "
                              "another program."}));
        int exclusive = 0;
        QCOMPARE(::ioctl(other, TIOCGEXCL, &exclusive), 0);
        QVERIFY2(exclusive != 0, "the refused open took the other tool's exclusive hold away");
        QCOMPARE(::ioctl(other, TIOCNXCL), 0);
        ::close(other);

        // Opened before this driver's own exclusive open, which would keep it out.
        const int tool = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(tool >= 0);
        r.dialogs.clear();
        r.open(QStringLiteral("COM1"));
        QVERIFY(!r.port.openFailed());
        QVERIFY(r.dialogs.texts().isEmpty());
        QCOMPARE(::flock(tool, LOCK_EX | LOCK_NB), -1);
        QCOMPARE(errno, EWOULDBLOCK);
        r.port.close();
        QCOMPARE(::flock(tool, LOCK_EX | LOCK_NB), 0);
        ::close(tool);
    }

    void permissionDeniedNamesDeviceAndFix() {
        if (!testing::permissionsBind()) {
            VORLIX_SKIP("permissions do not bind the superuser");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ttyLOCKED"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
        qputenv("VORLIX_COM4", path.toLocal8Bit());
        platform::VirtualScheduler clock;
        QtCommDriver driver(clock);
        SerialPort port(driver);
        const QString text = port.open(QStringLiteral("COM4"), 512, 700).message;
        qunsetenv("VORLIX_COM4");
        QVERIFY(port.openFailed());
        QCOMPARE(port.statusText(), QStringLiteral("Error1"));
        QVERIFY2(text.contains(path) && text.contains(QStringLiteral("group")), qPrintable(text));
    }

    // A device that takes no more for a while (an adapter with a small buffer, here a far
    // end that does not read yet) is not a vanished one: the bytes wait their turn and all go
    // out, in order, once it takes them again.
    void fullDeviceIsNotAVanishedOne() {
        Pty pty;
        if (!pty.ok()) {
            VORLIX_SKIP("no pseudo-terminal available");
        }
        Rig r(pty);
        r.open(QStringLiteral("COM1"));
        QCOMPARE(r.port.statusText(), QStringLiteral("OK"));
        // More than a pseudo-terminal holds unread, one byte per send as the windows send.
        const std::vector<std::uint8_t> bytes = pattern(64 * 1024);
        for (const std::uint8_t b : bytes) {
            r.port.sendByte(b);
        }
        QCOMPARE(r.port.statusText(), QStringLiteral("OK"));
        QCOMPARE(r.poll(), 0);
        QCOMPARE(pty.receive(bytes.size(), [&] { r.poll(); }), bytes);
        QVERIFY(r.dialogs.texts().isEmpty());
        QCoreApplication::processEvents();
        r.port.sendByte(0x41);
        QCOMPARE(pty.receive(1, [] {}), std::vector<std::uint8_t>{0x41});
        QVERIFY(r.dialogs.texts().isEmpty());
        r.port.close();
        QCOMPARE(r.port.statusText(), QStringLiteral("Close OK"));
    }

    // A cable pulled out: one "Receive Error!", then polls that find nothing, and a close
    // that frees the port.
    void vanishedDeviceReportsOnce() {
        Pty pty;
        if (!pty.ok()) {
            VORLIX_SKIP("no pseudo-terminal available");
        }
        Rig r(pty);
        r.open(QStringLiteral("COM1"));
        QCOMPARE(r.port.statusText(), QStringLiteral("OK"));
        pty.closeMaster();

        QDeadlineTimer deadline(kDeadlineMs);
        while (r.dialogs.texts().isEmpty() && !deadline.hasExpired()) {
            r.poll();
        }
        QCOMPARE(r.dialogs.texts(), QStringList({"Receive Error!"}));
        // The event loop's own view of the dead device must not bring more.
        QCoreApplication::processEvents();
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(r.poll(), 0);
            QCOMPARE(r.port.rxBuffer()[0], SerialPort::kNoDataMarker);
            QCoreApplication::processEvents();
        }
        QCOMPARE(r.dialogs.texts().size(), 1);
        r.port.sendByte(0x41);
        QCOMPARE(r.port.statusText(), QStringLiteral("Error4"));
        r.port.setDtr();
        r.port.setRts();
        r.port.close();
        QCOMPARE(r.port.statusText(), QStringLiteral("Close OK"));
        QVERIFY(!r.port.isOpen());
        QCOMPARE(r.dialogs.texts().size(), 1);
    }
};

QTEST_MAIN(TestQtCommDriver)
#include "test_qtcommdriver.moc"
