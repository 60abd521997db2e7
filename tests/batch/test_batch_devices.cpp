// Batch mode on a USB adapter's terms, run as a service shop runs it: the built radload as a
// child process against the simulated radio program, with no VORLIX_COMn in its environment,
// so the device comes from [Devices] of its settings file or from --port; and --list-ports.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "programmer/CommandLine.h"
#include "tests/EndToEnd.h"

namespace {

using testing::kDemoFolder;
using testing::kRadloadPath;
using testing::readFile;
constexpr int kDeadlineMs = 120'000;

// A shop folder with the demo files and a settings folder of its own; radload runs there
// with no device named in its environment.
struct Shop {
    QTemporaryDir dir;

    Shop() {
        QFile::copy(kDemoFolder + "/boot.obj", path("boot.obj"));
        QFile::copy(kDemoFolder + "/RADIO.OBJ", path("RADIO.OBJ"));
        QDir(dir.path()).mkdir("config");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void settings(const QByteArray& text) const {
        QFile f(path("config/RADLOAD.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    testing::ProgramResult radload(const QStringList& args, const QString& com2 = {},
                                   testing::CallSite at = testing::CallSite::here()) const {
        testing::ProgramRun p(kRadloadPath, args);
        for (const char* name : {"VORLIX_COM1", "VORLIX_COM2", "VORLIX_COM3", "VORLIX_COM4"}) {
            p.unset(name);
        }
        if (!com2.isEmpty()) {
            p.set("VORLIX_COM2", com2);
        }
        p.set("XDG_CONFIG_HOME", path("config"))
            .set("XDG_DATA_HOME", path("data"))
            .unset("DISPLAY")
            .inFolder(dir.path());
        return p.run(kDeadlineMs, at);
    }
};

}  // namespace

class TestBatchDevices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QFile::exists(kRadloadPath), qPrintable(kRadloadPath));
        QVERIFY2(QFile::exists(testing::kSimulatorPath), qPrintable(testing::kSimulatorPath));
    }

    // The radio on the settings file's device for COM1, and on --port's device whatever the
    // settings file says: the whole file reaches it, and the run names the device it used.
    void programsTheRadioOnTheChosenDevice_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("[Devices] of the settings file") << "settings";
        QTest::newRow("--port with the device path") << "port";
    }
    void programsTheRadioOnTheChosenDevice() {
        QFETCH(QString, how);
        Shop shop;
        testing::Simulator sim;
        const QString device =
            sim.start({"--flash-out", shop.path("flash.bin"), "--report", shop.path("report.txt")});
        QVERIFY2(device.startsWith("/dev/"), qPrintable(device));
        QStringList args{"--program", shop.path("RADIO.OBJ"), "--no-retain", "--trace",
                         shop.path("trace.txt")};
        if (how == "settings") {
            shop.settings("[Devices]\nCOM1=" + device.toLocal8Bit() + "\n");
        } else {
            // The settings file's device for COM1 is not the radio's: --port goes first.
            shop.settings("[Options]\nPort=COM1\n[Devices]\nCOM1=/nonexistent/ttyUSB9\n");
            args << "--port" << device;
        }
        const QByteArray settings = readFile(shop.path("config/RADLOAD.INI"));
        const testing::ProgramResult r = shop.radload(args);
        QCOMPARE(sim.stop().exitCode, 0);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // A device given on the command line is named as itself, never as the port it is
        // opened under.
        const QString through = how == "settings" ? "through COM1 (" + device + ", settings file)"
                                                  : "through " + device + "\n";
        QVERIFY2(r.out.contains(through), qPrintable(r.out));
        // The last line names the port as the run knew it: the device the command line gave.
        const QString on = how == "settings" ? QStringLiteral("COM1") : device;
        QVERIFY2(r.out.contains(QRegularExpression("\ndone\nRADIO.OBJ programmed on " +
                                                   QRegularExpression::escape(on) +
                                                   ", \\d+ pages, \\d+:\\d\\d\n$")),
                 qPrintable(r.out));
        QVERIFY2(readFile(shop.path("report.txt")).contains("violations: 0"),
                 readFile(shop.path("report.txt")).constData());
        const QString difference = testing::ExpectedFlash(readFile(shop.path("RADIO.OBJ")))
                                       .differenceFrom(readFile(shop.path("flash.bin")));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        // The trace says which device the run opened.
        const QString trace = QString::fromUtf8(readFile(shop.path("trace.txt")));
        QVERIFY2(trace.contains(QRegularExpression("  --    open COM1 on " +
                                                   QRegularExpression::escape(device) + " ")),
                 qPrintable(trace.left(600)));
        // Batch mode never writes the settings file, --port or not.
        QCOMPARE(readFile(shop.path("config/RADLOAD.INI")), settings);
    }

    // A device that is not there stops the run at the port: status 2, the users' message, and
    // on the line after it which device the port opened and why; a device the command line
    // named is called by its own path, on one radio and on each of a bench.
    void missingDeviceIsThePortsFault_data() {
        QTest::addColumn<QStringList>("ports");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("[Devices] of the settings file")
            << QStringList{}
            << QStringList{
                   "RadLoad: Invalid or unsupported device\n    COM1 is "
                   "/nonexistent/ttyUSB9 (settings file): the device does not exist.\n"};
        QTest::newRow("--port with a device path")
            << QStringList{"/nonexistent/ttyACM9"}
            << QStringList{
                   "RadLoad: Invalid or unsupported device\n    /nonexistent/ttyACM9: the "
                   "device does not exist.\n"};
        QTest::newRow("a bench of device paths")
            << QStringList{"/nonexistent/ttyACM8", "/nonexistent/ttyACM9"}
            << QStringList{
                   "RadLoad: /nonexistent/ttyACM8: Invalid or unsupported device\n    "
                   "/nonexistent/ttyACM8: the device does not exist.\n",
                   "RadLoad: /nonexistent/ttyACM9: Invalid or unsupported device\n    "
                   "/nonexistent/ttyACM9: the device does not exist.\n"};
    }
    void missingDeviceIsThePortsFault() {
        QFETCH(QStringList, ports);
        QFETCH(QStringList, said);
        Shop shop;
        shop.settings("[Devices]\nCOM1=/nonexistent/ttyUSB9\n");
        QStringList args{"--program", shop.path("RADIO.OBJ")};
        for (const QString& port : ports) {
            args << "--port" << port;
        }
        const testing::ProgramResult r = shop.radload(args);
        QVERIFY2(r.exitCode == 2, qPrintable(r.out + r.err));
        for (const QString& line : said) {
            QVERIFY2(r.err.contains(line), qPrintable(r.err));
        }
        if (!ports.isEmpty()) {
            QVERIFY2(!(r.out + r.err).contains("COM1"), qPrintable(r.out + r.err));
        }
    }

    // --list-ports: the devices found, then COM1 to COM4 one line each, with the device each
    // opens and why; it needs no display and ends with 0.
    void listPortsSaysWhatEachNameOpensAndWhy() {
        Shop shop;
        const QString here = shop.path("ttyHERE");
        const QString pty = shop.path("pts-5");
        QVERIFY(QFile(here).open(QIODevice::WriteOnly) && QFile(pty).open(QIODevice::WriteOnly));
        shop.settings("[Devices]\nCOM2=/dev/ttyUSB0\nCOM3=/nonexistent/ttyUSB9\nCOM4=" +
                      here.toLocal8Bit() + "\n");
        const testing::ProgramResult r = shop.radload({"--list-ports"}, pty);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const QStringList lines = r.out.split('\n');
        QCOMPARE(lines.first(), QStringLiteral("Serial devices found:"));
        const int ports = lines.indexOf("Ports:");
        QVERIFY2(ports > 1, qPrintable(r.out));
        const QStringList portLines = lines.mid(ports + 1, 4);
        const QString com1 = QFile::exists("/dev/ttyS0") ? "default" : "default; missing";
        const QStringList expected{
            "COM1 /dev/ttyS0 " + com1,
            "COM2 " + pty + " environment variable VORLIX_COM2",
            "COM3 /nonexistent/ttyUSB9 settings file; missing",
            "COM4 " + here + " settings file",
        };
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(portLines.value(i).simplified(), expected[i]);
            QVERIFY(portLines.value(i).startsWith("  COM"));
        }
        QCOMPARE(lines.mid(ports + 5), QStringList{""});
        // Every device a name opens is among the devices, also one the system does not list.
        QStringList devices;
        for (const QString& line : lines.mid(1, ports - 1)) {
            devices << line.simplified();
        }
        for (const QString& line : QStringList{pty + " file, no device (COM2 opens it)",
                                               "/nonexistent/ttyUSB9 missing (COM3 opens it)",
                                               here + " file, no device (COM4 opens it)"}) {
            QVERIFY2(devices.contains(line), qPrintable(r.out));
        }
        QVERIFY(r.err.isEmpty());
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("port");
        QTest::newRow("a device path")
            << QStringList{"--program", "X.OBJ", "--port", "/dev/ttyUSB0"} << ""
            << "/dev/ttyUSB0";
        QTest::newRow("a by-id path with spaces")
            << QStringList{"--program", "X.OBJ", "--port", "/dev/serial/by-id/usb-A B-port0"} << ""
            << "/dev/serial/by-id/usb-A B-port0";
        QTest::newRow("a port name") << QStringList{"--program", "X.OBJ", "--port", "COM4"} << ""
                                     << "COM4";
        const QString wrong =
            "--port takes COM1, COM2, COM3, COM4 or a device path such as /dev/ttyUSB0, not \"%1\"";
        QTest::newRow("COM7") << QStringList{"--program", "X.OBJ", "--port", "COM7"}
                              << wrong.arg("COM7") << "";
        QTest::newRow("a relative name")
            << QStringList{"--program", "X.OBJ", "--port", "ttyUSB0"} << wrong.arg("ttyUSB0") << "";
        QTest::newRow("a device path without --program")
            << QStringList{"--port", "/dev/ttyUSB0"}
            << "--port, --retain and --no-retain go with --program"
            << "";
        QTest::newRow("--list-ports") << QStringList{"--list-ports"} << ""
                                      << "";
        QTest::newRow("--list-ports with a run")
            << QStringList{"--list-ports", "--program", "X.OBJ"} << "--list-ports goes alone"
            << "";
    }
    void commandLine() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QFETCH(QString, port);
        const programmer::CommandLine cmd = programmer::parseCommandLine(args);
        QCOMPARE(cmd.error, error);
        if (error.isEmpty()) {
            QCOMPARE(cmd.port.value_or(QString()), port);
            QCOMPARE(cmd.listPorts, args.contains("--list-ports"));
        }
    }
};

QTEST_GUILESS_MAIN(TestBatchDevices)
#include "test_batch_devices.moc"
