// What the port names COM1 to COM4 open: the command line, the environment, [Devices] of the
// settings file and the machine's own ports, in that order, on the settings file's rules.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/IniFile.h"
#include "serial/PortDevices.h"
#include "serial/SerialDeviceList.h"

using serial::DeviceSource;
using serial::PortDevices;

namespace {

void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

QByteArray readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestPortDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        QVERIFY(m_dir.isValid());
        for (const QString& name : PortDevices::portNames()) {
            qunsetenv(PortDevices::environmentVariable(name).toLatin1().constData());
        }
    }
    void cleanup() { init(); }

    void lookupOrder_data() {
        QTest::addColumn<QByteArray>("environment");  // NAME=value, or empty
        QTest::addColumn<QString>("commandLine");     // the run's own device for the port
        QTest::addColumn<QByteArray>("settings");     // the settings file, or none
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("source");
        const int env = int(DeviceSource::Environment);
        const int ini = int(DeviceSource::Settings);
        const int def = int(DeviceSource::Default);
        const int cmd = int(DeviceSource::CommandLine);
        const QByteArray usb1 = "[Devices]\nCOM1=/dev/ttyUSB0\n";

        for (int i = 0; i < 4; ++i) {
            const QByteArray name = "COM" + QByteArray::number(i + 1);
            QTest::addRow("%s, nothing set", name.constData())
                << QByteArray() << QString() << QByteArray() << QString(name)
                << QStringLiteral("/dev/ttyS%1").arg(i) << def;
            QTest::addRow("%s from the settings", name.constData())
                << QByteArray() << QString()
                << "[Devices]\n" + name + "=/dev/ttyACM" + name.right(1) << QString(name)
                << "/dev/ttyACM" + QString(name.right(1)) << ini;
            QTest::addRow("%s from the environment", name.constData())
                << "VORLIX_" + name + "=/dev/pts/9" << QString() << QByteArray() << QString(name)
                << "/dev/pts/9" << env;
        }
        QTest::newRow("environment before the settings")
            << QByteArray("VORLIX_COM1=/dev/pts/3") << QString() << usb1 << "COM1"
            << "/dev/pts/3" << env;
        QTest::newRow("command line before the environment")
            << QByteArray("VORLIX_COM1=/dev/pts/3") << "/dev/ttyUSB7" << usb1 << "COM1"
            << "/dev/ttyUSB7" << cmd;
        QTest::newRow("another port's entry is not this one's")
            << QByteArray() << QString() << usb1 << "COM2"
            << "/dev/ttyS1" << def;
        QTest::newRow("names without regard to case")
            << QByteArray() << QString() << QByteArray("[dEVICES]\ncom1=/dev/ttyUSB0\n") << "COM1"
            << "/dev/ttyUSB0" << ini;
        QTest::newRow("a path with spaces, as written")
            << QByteArray() << QString()
            << QByteArray("[Devices]\nCOM1=/home/tech/my adapters/USB A\n") << "COM1"
            << "/home/tech/my adapters/USB A" << ini;
        QTest::newRow("by-id name")
            << QByteArray() << QString()
            << QByteArray("[Devices]\nCOM3=/dev/serial/by-id/usb-Adapter_A1-if00-port0\n") << "COM3"
            << "/dev/serial/by-id/usb-Adapter_A1-if00-port0" << ini;
        // A device that is not plugged in is still what the name opens: its open fails, it
        // is not replaced by another device behind the user's back.
        QTest::newRow("a missing device")
            << QByteArray() << QString() << QByteArray("[Devices]\nCOM2=/nonexistent/ttyUSB9\n")
            << "COM2"
            << "/nonexistent/ttyUSB9" << ini;
        QTest::newRow("an empty entry is none")
            << QByteArray() << QString() << QByteArray("[Devices]\nCOM1=\n") << "COM1"
            << "/dev/ttyS0" << def;
        QTest::newRow("an empty variable is none")
            << QByteArray("VORLIX_COM1=") << QString() << usb1 << "COM1"
            << "/dev/ttyUSB0" << ini;
        QTest::newRow("the section of the older program is not it")
            << QByteArray() << QString() << QByteArray("[Options]\nCOM1=/dev/ttyUSB0\nPort=COM1\n")
            << "COM1"
            << "/dev/ttyS0" << def;
    }
    void lookupOrder() {
        QFETCH(QByteArray, environment);
        QFETCH(QString, commandLine);
        QFETCH(QByteArray, settings);
        QFETCH(QString, port);
        QFETCH(QString, device);
        QFETCH(int, source);
#ifdef Q_OS_WIN
        if (source == int(DeviceSource::Default)) {
            device = QStringLiteral("\\\\.\\") + port;
        }
#endif
        if (!environment.isEmpty()) {
            const int eq = environment.indexOf('=');
            qputenv(environment.left(eq).constData(), environment.mid(eq + 1));
        }
        const QString ini = m_dir.filePath("RADLOAD.INI");
        QFile::remove(ini);
        if (!settings.isEmpty()) {
            writeText(ini, settings);
        }
        PortDevices devices(ini);
        if (!commandLine.isEmpty()) {
            devices.setCommandLineDevice(port, commandLine);
        }
        const std::optional<serial::PortDevice> found = devices.find(port);
        QVERIFY(found);
        QCOMPARE(found->portName, port);
        QCOMPARE(found->device, device);
        QCOMPARE(int(found->source), source);
        // The driver is handed the same answer.
        QCOMPARE(devices.lookup()(port.toStdString())->device, device);
        QCOMPARE(devices.all()[PortDevices::portNames().indexOf(port)].device, device);
    }

    // Any other name (a settings file's Port may hold anything) opens nothing, so the port
    // object reports "Invalid or unsupported device".
    void otherNamesOpenNothing() {
        const QString ini = m_dir.filePath("RADLOAD.INI");
        writeText(ini, "[Devices]\nCOM7=/dev/ttyUSB0\ncom1=/dev/ttyUSB1\n");
        const PortDevices devices(ini);
        for (const char* name : {"COM7", "com1", "COM0", "", "/dev/ttyUSB0"}) {
            QVERIFY2(!devices.find(QString::fromLatin1(name)), name);
            QVERIFY2(!devices.lookup()(name), name);
        }
    }

    // A choice goes into [Devices] at once and exactly as given, beside what the file holds,
    // into the section already there whatever its letter case.
    void storeDeviceWritesTheSettingsFile() {
        const QString ini = m_dir.filePath("RADLOAD.INI");
        writeText(ini,
                  "[Options]\nPort=COM2\n; the bench PC\n[devices]\ncom2=/dev/ttyUSB0\n"
                  "[File]\nDefaultDir=/tmp\n");
        const PortDevices devices(ini);
        devices.storeDevice("COM2", "/dev/serial/by-id/usb-Adapter A1-if00-port0");
        devices.storeDevice("COM4", "/dev/ttyACM0");
        // (The settings file sets its sections apart with blank lines of its own.)
        QCOMPARE(readText(ini).replace("\n\n", "\n"),
                 QByteArray("[Options]\nPort=COM2\n; the bench PC\n[devices]\n"
                            "com2=/dev/serial/by-id/usb-Adapter A1-if00-port0\n"
                            "COM4=/dev/ttyACM0\n[File]\nDefaultDir=/tmp\n"));
        QCOMPARE(devices.find("COM2")->device,
                 QStringLiteral("/dev/serial/by-id/usb-Adapter A1-if00-port0"));
        QCOMPARE(devices.find("COM4")->device, QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(platform::IniFile(ini).readString("Options", "Port", {}), QStringLiteral("COM2"));
    }

    void refusedWriteRaisesUnableToWrite() {
        // A folder that cannot be made, since a file stands in its place: refused even for
        // the superuser.
        writeText(m_dir.filePath("plain"), "x");
        const QString ini = m_dir.filePath("plain/RADLOAD.INI");
        try {
            PortDevices(ini).storeDevice("COM1", "/dev/ttyUSB0");
            QFAIL("the write was not refused");
        } catch (const platform::IniWriteError& e) {
            QCOMPARE(QString::fromStdString(e.what()), "Unable to write to " + ini);
        }
    }

    // Whether a device is there: listed by the system under its own name or through a link
    // (/dev/serial/by-id/...), else any file that exists (a pseudo-terminal is never listed).
    void presentOrMissing() {
#ifdef Q_OS_WIN
        // A port is COM7 or \\.\COM7, in any case; the folder the system lists is no file.
        const std::vector<serial::SerialDeviceInfo> ports = {
            {"\\\\.\\COM7", "USB Serial Port (COM7)", "Maker", "A1", 0x0403, 0x6001},
        };
        QCOMPARE(serial::findListedDevice("COM7", ports), &ports[0]);
        QCOMPARE(serial::findListedDevice("\\\\.\\com7", ports), &ports[0]);
        QVERIFY(!serial::findListedDevice("COM70", ports));
        QVERIFY(serial::devicePresent("com7", ports));
        QVERIFY(!serial::devicePresent("\\\\.\\COM8", ports));
        QCOMPARE(serial::usbIds(ports[0]), QStringLiteral("0403:6001"));
#else
        const QString tty = m_dir.filePath("ttyUSB0");
        writeText(tty, "");
        const QString byId = m_dir.filePath("usb-Adapter_A1-if00-port0");
        QVERIFY(QFile::link(tty, byId));
        const std::vector<serial::SerialDeviceInfo> listed = {
            {tty, "USB serial", "Maker", "A1", 0x0403, 0x6001},
            {"/nonexistent/ttyS0", "built-in", {}, {}, std::nullopt, std::nullopt},
        };
        QCOMPARE(serial::findListedDevice(byId, listed), &listed[0]);
        QCOMPARE(serial::findListedDevice("/nonexistent/ttyS0", listed), &listed[1]);
        QVERIFY(!serial::findListedDevice(m_dir.filePath("ttyUSB1"), listed));
        QVERIFY(serial::devicePresent(byId, listed));
        QVERIFY(serial::devicePresent("/nonexistent/ttyS0", listed));
        QVERIFY(serial::devicePresent(m_dir.path(), {}));
        QVERIFY(!serial::devicePresent(m_dir.filePath("ttyUSB1"), listed));
        QVERIFY(!serial::devicePresent(QString(), listed));
        QCOMPARE(serial::usbIds(listed[0]), QStringLiteral("0403:6001"));
        QCOMPARE(serial::usbIds(listed[1]), QString());
#endif
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestPortDevices)
#include "test_portdevices.moc"
