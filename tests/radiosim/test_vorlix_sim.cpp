// vorlix-sim as a program, in real time: started as a child process, spoken to through the
// QSerialPort driver on the pseudo-terminal it names, ended with SIGTERM. Every wait is for a
// condition with a generous deadline.

#include <QTemporaryDir>
#include <QtTest>
#include <vector>

#include "platform/QtScheduler.h"
#include "platform/Scheduler.h"
#include "serial/QtCommDriver.h"
#include "tests/SimulatorProcess.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

using testing::kSimulatorPath;

// The PC's end: the real driver on the device the simulator printed.
struct Port {
    platform::QtScheduler clock;
    serial::QtCommDriver driver{clock};
    int id = -1;
    Bytes got;

    bool open() {
        serial::Dcb dcb;
        return driver.openComm("COM1", 512, 700, id).ok() &&
               driver.buildCommDcb("COM1:9600,n,8,1", dcb).ok() &&
               driver.setCommState(id, dcb).ok();
    }
    void send(const Bytes& bytes) {
        driver.writeComm(id, bytes.data(), static_cast<int>(bytes.size()));
    }
    // Polls until n bytes have come, or the deadline has passed; what came, in any case.
    Bytes expect(std::size_t n, int deadlineMs = 5000) {
        QElapsedTimer t;
        t.start();
        got.clear();
        while (got.size() < n && t.elapsed() < deadlineMs) {
            std::uint8_t buf[129];
            int taken = 0;
            driver.readComm(id, buf, 129, taken);
            got.insert(got.end(), buf, buf + taken);
            if (got.size() < n) {
                QTest::qWait(2);
            }
        }
        return got;
    }
};

Bytes pageData() {
    Bytes data;
    for (int i = 0; i < 128; ++i) {
        data.push_back(static_cast<std::uint8_t>(i ^ 0x5A));
    }
    return data;
}

}  // namespace

class TestVorlixSim : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void helpListsEveryOption() {
        const testing::ProgramResult sim =
            testing::ProgramRun(kSimulatorPath, {"--help"}).run(10000);
        QCOMPARE(sim.exitCode, 0);
        const QString& help = sim.out;
        for (const char* option : {"--reply-delay",
                                   "--header-delay",
                                   "--program-time",
                                   "--boot-start",
                                   "--display-delay",
                                   "--retry-gap",
                                   "--power-up",
                                   "--display",
                                   "--fault",
                                   "--keep-state-on-hangup",
                                   "--report",
                                   "--flash-out",
                                   "--transcript",
                                   "silent",
                                   "already-in-loader",
                                   "wrong-wake-reply",
                                   "wrong-handshake",
                                   "no-ready",
                                   "bb-once-header=N",
                                   "bb-once-data=N",
                                   "cc-once-header=N",
                                   "cc-once-data=N",
                                   "no-header-ack=N",
                                   "no-data-ack=N",
                                   "late=T",
                                   "cable-pulled=N"}) {
            QVERIFY2(help.contains(QLatin1String(option)), option);
        }
    }

    void wrongOptionRefused() {
        const testing::ProgramResult sim =
            testing::ProgramRun(kSimulatorPath, {"--fault", "bb-once-data"}).run(10000);
        QCOMPARE(sim.exitCode, 2);
        QVERIFY(sim.err.contains("bb-once-data"));
    }

    // A boot and one page through the real driver, then the port closed and opened again,
    // then SIGTERM: the report and the flash file tell what the radio got.
    void wakeUpAndPageOnAPseudoTerminal() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString flashFile = dir.filePath("flash.bin");
        testing::Simulator sim;
        const QString device = sim.start({"--power-up", "0", "--flash-out", flashFile});
        QVERIFY(device.startsWith("/dev/"));
        qputenv("VORLIX_COM1", device.toLocal8Bit());

        {
            Port port;
            QVERIFY(port.open());
            port.send({0x41});
            QCOMPARE(port.expect(1), Bytes{0x55});
            Bytes sync{0xFF};
            for (std::uint8_t i = 0; i < 16; ++i) {
                sync.push_back(i);
            }
            port.send(sync);
            QCOMPARE(port.expect(4), (Bytes{0x02, 0x06, 0xFA, 0x03}));
            port.send({0x02, 0x00, 0x00, 0x03});
            Bytes boot{0xFF};
            for (int i = 0; i < 770; ++i) {
                boot.push_back(static_cast<std::uint8_t>(i));
            }
            QElapsedTimer burst;
            burst.start();
            port.send(boot);
            QCOMPARE(port.expect(1, 10000), Bytes{0xAA});
            // The simulator keeps the line's pace: 775 bytes take about 807 ms at 9600 baud.
            QVERIFY2(burst.elapsed() >= 780, qPrintable(QString::number(burst.elapsed())));

            port.send({0xAA, 0x00, 0x05});
            QCOMPARE(port.expect(1), Bytes{0xAA});
            Bytes frame = pageData();
            unsigned sum = 0;
            for (auto b : frame) {
                sum += b;
            }
            frame.push_back(static_cast<std::uint8_t>((256 - sum % 256) % 256));
            port.send(frame);
            QCOMPARE(port.expect(1), Bytes{0xAA});
            QVERIFY(port.driver.closeComm(port.id).ok());
        }
        // The simulator sees the port closed only while nobody has it open: the next program
        // comes once it has, as a technician's next start does.
        QVERIFY(sim.program().waitForErrorOutput("the port was closed (1)", 10000));
        {
            // The simulator survives the close and serves the next opener.
            Port port;
            QVERIFY(port.open());
            port.send({'7', 'q', 'D'});
            const Bytes display = port.expect(56);
            QCOMPARE(display.size(), std::size_t(56));
            QVERIFY(
                QByteArray(reinterpret_cast<const char*>(display.data()), 56).contains("KEY 7"));
            port.driver.closeComm(port.id);
        }

        const testing::ProgramResult ended = sim.stop(10000);
        QCOMPARE(ended.exitCode, 0);
        const QString& report = ended.out;
        QVERIFY2(report.contains("ended: stopped by a signal"), qPrintable(report));
        QVERIFY(report.contains("port closed by the PC: 2 times"));
        QVERIFY(report.contains("boot code: 770 bytes"));
        QVERIFY(report.contains("pages written: 1\n  5\n"));
        QVERIFY(report.contains("keys: 1 \"7\""));
        QVERIFY(report.contains("flash: 511 of 512 pages erased"));
        QVERIFY(report.contains("  page 5 (0x0280)\n  0280: 5A 5B 58 59"));
        QVERIFY(report.contains("violations: 0"));

        QFile flash(flashFile);
        QVERIFY(flash.open(QIODevice::ReadOnly));
        const QByteArray bytes = flash.readAll();
        QCOMPARE(bytes.size(), 65536);
        const Bytes data = pageData();
        QCOMPARE(bytes.mid(5 * 128, 128),
                 QByteArray(reinterpret_cast<const char*>(data.data()), 128));
        QCOMPARE(bytes.count(char(0xFF)), 65536 - 128);
    }

    // Its standard output read by `head -1`, which has the device and goes: the radio serves
    // on, and at the end of its input the simulator writes its flash and ends as it does with
    // a reader; only the report is lost, and standard error, while it serves, says so once.
    void readerOfTheReportGone_data() {
        QTest::addColumn<bool>("errorsToo");  // standard error on the same pipe
        QTest::newRow("standard output") << false;
        QTest::newRow("standard output and error") << true;
    }
    void readerOfTheReportGone() {
        QFETCH(bool, errorsToo);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString flashFile = dir.filePath("flash.bin");
        testing::Simulator sim;
        sim.program().readBy("head", {"-1"},
                             errorsToo ? testing::ProgramRun::Outputs::StandardAndErrors
                                       : testing::ProgramRun::Outputs::Standard);
        const QString device = sim.start({"--power-up", "0", "--flash-out", flashFile});
        QVERIFY(device.startsWith("/dev/"));
        qputenv("VORLIX_COM1", device.toLocal8Bit());
        {
            Port port;
            QVERIFY(port.open());
            port.send({0x41});
            QCOMPARE(port.expect(1), Bytes{0x55});
            QVERIFY(port.driver.closeComm(port.id).ok());
        }
        if (!errorsToo) {
            QVERIFY(sim.program().waitForErrorOutput("the port was closed (1)", 10000));
        }
        sim.program().closeInput();
        const testing::ProgramResult ended = sim.program().finish(10000);
        QVERIFY2(ended.exitCode == 0, qPrintable(ended.describe()));
        QCOMPARE(ended.out, device + "\n");
        if (!errorsToo) {
            QCOMPARE(ended.err, QStringLiteral("vorlix-sim: the port was closed (1)\n"
                                               "vorlix-sim: cannot write the report to standard "
                                               "output: Broken pipe\n"));
        }
        QCOMPARE(QFileInfo(flashFile).size(), 65536);
    }

    // With the cable pulled the device goes away: the driver reports it once, the simulator
    // ends on its own with its report.
    void cablePulledClosesTheDevice() {
        testing::Simulator sim;
        const QString device =
            sim.start({"--fault", "already-in-loader", "--fault", "cable-pulled=0"});
        QVERIFY(device.startsWith("/dev/"));
        qputenv("VORLIX_COM1", device.toLocal8Bit());
        Port port;
        QVERIFY(port.open());
        port.send({0x41});
        QCOMPARE(port.expect(1), Bytes{0xAA});
        port.send({0xAA, 0x00, 0x00});
        QCOMPARE(port.expect(1), Bytes{0xAA});
        port.send(Bytes(129, 0x00));
        QCOMPARE(port.expect(1), Bytes{0xAA});
        const testing::ProgramResult ended = sim.program().finish(10000);
        QCOMPARE(ended.exitCode, 0);
        QVERIFY(ended.out.contains("ended: cable pulled"));
        serial::CommError reported;
        QTRY_VERIFY_WITH_TIMEOUT(
            reported.failed() ||
                [&] {
                    std::uint8_t buf[129];
                    int taken = 0;
                    reported = port.driver.readComm(port.id, buf, 129, taken);
                    return reported.failed();
                }(),
            5000);
        QCOMPARE(reported.code(), serial::CommError::Code::Gone);
    }
};

QTEST_GUILESS_MAIN(TestVorlixSim)
#include "test_vorlix_sim.moc"
