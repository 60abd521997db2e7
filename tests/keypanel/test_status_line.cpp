// The panel's status line on virtual time against the simulated radio: it names the device,
// says why a port did not open or that the device went away while the panel ran, and never
// as a box: the panel starts and its keys run either way.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <map>

#include "PanelBench.h"
#include "serial/PortDevices.h"
#include "tests/LabelRows.h"
#include "tests/Skip.h"

#ifndef Q_OS_WIN
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using radiosim::SimulatedDriver;
using namespace kptest;

namespace {

// A settings file whose [Devices] names the device for COM1.
struct Devices {
    QTemporaryDir dir;
    QString ini = dir.filePath("RADLOAD.INI");
    serial::PortDevices ports{ini};

    explicit Devices(const QString& com1) {
        qunsetenv("VORLIX_COM1");
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("[Devices]\nCOM1=" + com1.toLocal8Bit() + "\n");
        }
    }
};

#ifndef Q_OS_WIN
// Gives the file a group that is neither root's nor "dialout" (its own when it has one such)
// and names it; empty when there is none to give.
QString giveOrdinaryGroup(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    auto ordinary = [](gid_t gid) {
        const struct group* g = ::getgrgid(gid);
        const QString n = g ? QString::fromLocal8Bit(g->gr_name) : QString();
        return n == QLatin1String("root") || n == QLatin1String("dialout") ? QString() : n;
    };
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        return {};
    }
    if (const QString own = ordinary(st.st_gid); !own.isEmpty()) {
        return own;
    }
    ::setgrent();
    QString given;
    while (const struct group* g = ::getgrent()) {
        const gid_t gid = g->gr_gid;
        if (!ordinary(gid).isEmpty() && ::chown(name.constData(), uid_t(-1), gid) == 0) {
            given = ordinary(gid);
            break;
        }
    }
    ::endgrent();
    return given;
}
#endif

// A device path of exactly length characters in the form a USB adapter's stable name takes,
// below folder.
QString byIdPath(const QString& folder, int length) {
    const QString end = QStringLiteral("-if00-port0");
    QString path = folder + QStringLiteral("/serial/by-id/usb-");
    const QString maker = QStringLiteral("Maker_USB_Serial_Converter_A50285BI");
    for (int i = 0; path.size() < length - end.size(); ++i) {
        path += i < maker.size() ? maker.at(i) : QChar(u'0' + i % 10);
    }
    return path + end;
}

}  // namespace

class TestStatusLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saysWhatBecameOfTheDevice_data() {
        using Code = serial::CommError::Code;
        QTest::addColumn<int>("failure");  // the driver's answer to the open
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("status");
        const QString gone = QStringLiteral("/nonexistent/ttyUSB9");
        QTest::newRow("open") << int(Code::None) << "/dev/ttyUSB0"
                              << "Open: /dev/ttyUSB0 (COM1)";
        QTest::newRow("missing")
            << int(Code::NotFound) << gone
            << "Missing: " + gone +
                   " (COM1) is not there. Plug in the adapter, then start the panel again.";
        QTest::newRow("not a serial device") << int(Code::NotFound) << "/"
                                             << "Not a serial device: / (COM1).";
        QTest::newRow("busy") << int(Code::Busy) << "/dev/ttyUSB0"
                              << "Busy: /dev/ttyUSB0 (COM1) is held by another program.";
#ifdef Q_OS_WIN
        QTest::newRow("no permission")
            << int(Code::Denied) << "\\\\.\\COM7"
            << "No permission for \\\\.\\COM7 (COM1): Windows refuses this user the port. Ask "
               "whoever runs this PC to allow it.";
#else
        QTest::newRow("no permission")
            << int(Code::Denied) << "/dev/ttyUSB0"
            << "No permission for /dev/ttyUSB0 (COM1): join the group \"dialout\" (sudo adduser "
               "$USER dialout), then log in again.";
#endif
    }
    void saysWhatBecameOfTheDevice() {
        QFETCH(int, failure);
        QFETCH(QString, device);
        QFETCH(QString, status);
        Devices devices(device);
        Bench b;
        b.devices = &devices.ports;
        if (failure != int(serial::CommError::Code::None)) {
            b.faults.fail(testing::FaultyDriver::Call::OpenComm,
                          serial::CommError(serial::CommError::Code(failure)));
        }
        KeypadPanel& panel = b.start();
        const auto* line = panel.findChild<QLabel*>(QStringLiteral("statusLine"));
        QVERIFY(line && line->isVisible());
        QCOMPARE(line->text(), status);
        QCOMPARE(line->toolTip(), status);
        QCOMPARE(panel.windowTitle(), QStringLiteral("Vorlix (COM1)"));
        // Below every control of the panel, within the window.
        QVERIFY(line->geometry().top() >= ui(panel).bootOff->parentWidget()->geometry().bottom());
        QVERIFY(panel.rect().contains(line->geometry()));

        // The start goes on: the keys run, whether or not they reach a radio.
        b.clock.advance(1000);
        b.click(5);
        b.clock.advance(300);
        QCOMPARE(b.radio.keys(),
                 failure == int(serial::CommError::Code::None) ? std::string("5") : std::string());
        QCOMPARE(line->text(), status);
        QVERIFY(b.dialogs.entries().empty());
    }

#ifndef Q_OS_WIN
    // A refused device is met with its own group, as the system has it; "dialout" only where
    // the group cannot be told (above) or is root's.
    void noPermissionNamesTheDevicesGroup() {
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("ttyPLUG0"));
        QFile(device).open(QIODevice::WriteOnly);
        const QString group = giveOrdinaryGroup(device);
        if (group.isEmpty()) {
            VORLIX_SKIP("no group to give the device");
        }
        const struct {
            QString device;
            QString status;
        } cases[] = {
            {device, "No permission for " + device + " (COM1): join the group \"" + group +
                         "\" that owns it (sudo adduser $USER " + group + "), then log in again."},
            {"/dev/null",
             "No permission for /dev/null (COM1): it belongs to the group \"root\". Serial "
             "ports belong to \"dialout\": join that group (sudo adduser $USER dialout), then "
             "log in again."},
        };
        for (const auto& c : cases) {
            Devices devices(c.device);
            Bench b;
            b.devices = &devices.ports;
            b.faults.fail(testing::FaultyDriver::Call::OpenComm,
                          serial::CommError(serial::CommError::Code::Denied));
            QCOMPARE(b.start().statusLine(), c.status);
        }
    }
#endif

    // Every state of the status line shows its whole text in the window, for device names as
    // long as a USB adapter's stable name and longer: the line and the window grow by the
    // rows it needs; the controls above keep their places.
    void wholeTextInSightForLongNames_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("length");
        for (const char* state : {"open", "missing", "not a serial device", "busy", "no permission",
                                  "no permission, own group", "refused", "gone"}) {
            for (const int length : {60, 100}) {
                QTest::addRow("%s, %d characters", state, length) << QString(state) << length;
            }
        }
    }
    void wholeTextInSightForLongNames() {
        QFETCH(QString, state);
        QFETCH(int, length);
        QTemporaryDir dir(QStringLiteral("/tmp/kpXXXXXX"));
        // A device that is there, or one of the adapter's stable names that is not.
        const bool there = state == "not a serial device" || state == "no permission, own group";
        const QString device = byIdPath(there ? dir.path() : QStringLiteral("/dev"), length);
        QCOMPARE(device.size(), length);
        if (there) {
            QVERIFY(QDir().mkpath(QFileInfo(device).path()));
            QVERIFY(QFile(device).open(QIODevice::WriteOnly));
#ifdef Q_OS_WIN
            if (state == "no permission, own group") {
                VORLIX_SKIP("Windows gives devices no groups");
            }
#else
            if (state == "no permission, own group" && giveOrdinaryGroup(device).isEmpty()) {
                VORLIX_SKIP("no group to give the device");
            }
#endif
        }
        using Code = serial::CommError::Code;
        const std::map<QString, Code> failures{
            {"missing", Code::NotFound},
            {"not a serial device", Code::Unsupported},
            {"busy", Code::Busy},
            {"no permission", Code::Denied},
            {"no permission, own group", Code::Denied},
            {"refused", Code::Other},
        };
        Devices devices(device);
        Bench b;
        b.devices = &devices.ports;
        if (const auto f = failures.find(state); f != failures.end()) {
            b.faults.fail(testing::FaultyDriver::Call::OpenComm, serial::CommError(f->second));
        }
        KeypadPanel& panel = b.start();
        const QRect bootGroup = ui(panel).bootOff->parentWidget()->geometry();
        if (state == "gone") {
            b.clock.advance(1000);
            b.faults.failRead(serial::CommError(serial::CommError::Code::Gone), 0);
            b.click(5);
            b.clock.advance(300);
            QVERIFY(panel.statusLine().startsWith("Gone: "));
        }
        const auto* line = panel.findChild<QLabel*>(QStringLiteral("statusLine"));
        QVERIFY(line->text().contains(device));
        QVERIFY2(line->contentsRect().height() >= testing::rowsHeight(*line),
                 qPrintable(QStringLiteral("%1 px for rows of %2 px: %3")
                                .arg(line->contentsRect().height())
                                .arg(testing::rowsHeight(*line))
                                .arg(line->text())));
        QVERIFY(panel.rect().contains(line->geometry()));
        QCOMPARE(ui(panel).bootOff->parentWidget()->geometry(), bootGroup);
        QVERIFY(line->geometry().top() >= bootGroup.bottom());
    }

    // --device names the device in place of the port name, in the caption too.
    void deviceFromTheCommandLine() {
        Devices devices("/dev/ttyUSB0");
        devices.ports.setCommandLineDevice("COM2", "/dev/serial/by-id/usb-Adapter_A1-port0");
        Bench b;
        b.devices = &devices.ports;
        KeypadPanel& panel = b.start({"COM2"});
        QCOMPARE(b.calls().value(0), QStringLiteral("openComm COM2 512 512"));
        QCOMPARE(panel.windowTitle(),
                 QStringLiteral("Vorlix (/dev/serial/by-id/usb-Adapter_A1-port0)"));
        QCOMPARE(panel.statusLine(),
                 QStringLiteral("Open: /dev/serial/by-id/usb-Adapter_A1-port0"));
    }

    // A device that goes away while the panel runs is told at the next read-back, once; a
    // garbled byte is no vanished device.
    void deviceThatGoesAway() {
        Devices devices("/dev/ttyUSB0");
        Bench b;
        b.devices = &devices.ports;
        b.start();
        b.clock.advance(1000);
        b.sim.injectLineError(serial::LineError::kFraming);
        b.click(5);
        b.clock.advance(300);
        QCOMPARE(b.panel->statusLine(), QStringLiteral("Open: /dev/ttyUSB0 (COM1)"));

        b.faults.failRead(serial::CommError(serial::CommError::Code::Gone), 0);
        b.click(6);
        b.clock.advance(300);
        const QString gone = QStringLiteral(
            "Gone: /dev/ttyUSB0 (COM1) went away. Plug it in, then start the panel again.");
        QCOMPARE(b.panel->statusLine(), gone);
        // The panel goes on as before; the keys, the refresh and closing it still work.
        ui(*b.panel).autoRefresh->click();
        b.clock.advance(3000);
        QCOMPARE(b.panel->statusLine(), gone);
        b.panel->close();
        QVERIFY(!b.sim.isOpen());
        QVERIFY(b.dialogs.entries().empty());
    }

private:
    static PanelControls ui(const KeypadPanel& panel) {
        return PanelControls(panel);
    }
};

QTEST_MAIN(TestStatusLine)
#include "test_status_line.moc"
