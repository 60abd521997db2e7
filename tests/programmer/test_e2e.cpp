// The whole program in real time, on the Qt serial driver, against the vorlix-sim program on
// a pseudo-terminal: the demo's object file is chosen, Radio, Program runs the boot sequence,
// OK writes the pages, and the radio's flash then holds exactly the file. Every wait is for a
// condition, with a generous deadline.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "MainRig.h"
#include "platform/Dialogs.h"
#include "platform/QtScheduler.h"
#include "platform/RecordingDialogs.h"
#include "platform/Scheduler.h"
#include "platform/VirtualScheduler.h"
#include "programmer/RadLoad.h"
#include "programmer/RunRecord.h"
#include "serial/PortDevices.h"
#include "serial/QtCommDriver.h"
#include "tests/EndToEnd.h"
#include "tests/FaultyDriver.h"

namespace {

using shelltest::click;
using shelltest::find;
using shelltest::readFile;
using testing::kDemoFolder;
constexpr int kDeadlineMs = 60000;

// Puts an environment variable back as it was when the test leaves.
struct EnvGuard {
    QByteArray name;
    QByteArray saved = qgetenv(name.constData());
    bool wasSet = qEnvironmentVariableIsSet(name.constData());
    ~EnvGuard() {
        if (wasSet) {
            qputenv(name.constData(), saved);
        } else {
            qunsetenv(name.constData());
        }
    }
};

}  // namespace

class TestE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The radio's device named as a technician names it: in the environment variable, or
    // chosen in Options, Serial Devices and so in [Devices] of the settings file.
    void programsTheDemoFileIntoTheRadio_data() {
        QTest::addColumn<bool>("fromSettings");
        QTest::newRow("VORLIX_COM1") << false;
        QTest::newRow("[Devices] of the settings file") << true;
    }
    void programsTheDemoFileIntoTheRadio() {
        QFETCH(bool, fromSettings);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString work = dir.filePath("demo");
        QVERIFY(QDir().mkpath(work));
        QVERIFY(QFile::copy(kDemoFolder + "/RADIO.OBJ", work + "/RADIO.OBJ"));
        QVERIFY(QFile::copy(kDemoFolder + "/boot.obj", work + "/boot.obj"));
        const QString reportPath = dir.filePath("report.txt");
        const QString flashPath = dir.filePath("flash.bin");

        testing::Simulator simulator;
        const QString device =
            simulator.start({"--report", reportPath, "--flash-out", flashPath}, kDeadlineMs);
        QVERIFY2(device.startsWith("/dev/"), qPrintable("first line: '" + device + "'; stderr: " +
                                                        simulator.program().errorOutput()));
        EnvGuard com1{"VORLIX_COM1"};
        const QString iniPath = dir.filePath("config/RADLOAD.INI");
        if (fromSettings) {
            qunsetenv("VORLIX_COM1");
            QVERIFY(
                shelltest::writeFile(iniPath, "[Devices]\nCOM1=" + device.toLocal8Bit() + "\n"));
        } else {
            qputenv("VORLIX_COM1", device.toLocal8Bit());
        }
        const QString startDir = QDir::currentPath();

        {
            platform::RecordingDialogs dialogs(programmer::kAppTitle);
            platform::QtScheduler scheduler(&dialogs);
            // As the program builds its line: the devices of its own settings file.
            const serial::PortDevices devices(iniPath);
            serial::QtCommDriver driver(scheduler, devices.lookup());
            const platform::Platform platform{scheduler, dialogs};
            programmer::RadLoad::Options options;
            options.iniFileName = iniPath;
            options.helpDirs = {kDemoFolder};
            options.chooser = [&](QWidget*, const programmer::OpenDialogRequest&) {
                return std::optional<QString>(work + "/RADIO.OBJ");
            };
            programmer::RadLoad app(platform, driver, options);
            app.show();
            programmer::MainWindow& f = app.mainWindow();
            QAction* program = find<QAction>(f, "programAction");
            QCOMPARE(f.portName(), QString("COM1"));

            find<QAction>(f, "openAction")->trigger();
            QVERIFY(program->isEnabled());
            // The whole file is to reach the radio, the user's range included.
            find<QAction>(f, "retainAction")->trigger();
            QVERIFY(!f.retainUserProgramming());

            // Inside the modal run: press OK once the radio is ready; give up after the
            // deadline so a stuck run ends the test instead of hanging it.
            programmer::ProgrammingWindow& radCom = app.programmingWindow();
            QLabel* status = find<QLabel>(radCom, "statusLabel");
            QPushButton* ok = find<QPushButton>(radCom, "okButton");
            bool pressedOk = false;
            QTimer watch;
            watch.setInterval(20);
            QElapsedTimer running;
            connect(&watch, &QTimer::timeout, &radCom, [&] {
                if (!pressedOk && ok->isVisible()) {
                    QCOMPARE(status->text(), QString("Ready for Programming"));
                    pressedOk = true;
                    click(ok);
                } else if (running.elapsed() > kDeadlineMs && radCom.isVisible()) {
                    radCom.reject();
                }
            });
            running.start();
            watch.start();
            program->trigger();  // returns when the window has closed
            watch.stop();

            QVERIFY2(pressedOk, qPrintable(status->text()));
            QCOMPARE(status->text(), QString("done"));
            QVERIFY2(dialogs.entries().empty(), qPrintable(dialogs.texts().join(" | ")));
            f.close();
            QVERIFY(!f.isVisible());
        }
        QDir::setCurrent(startDir);

        QCOMPARE(simulator.stop(kDeadlineMs).exitCode, 0);
        const QString report = QString::fromLocal8Bit(readFile(reportPath));

        // What the file holds, with every byte it does not write erased.
        const testing::ExpectedFlash expected(readFile(work + "/RADIO.OBJ"));
        QVERIFY(expected.loaded);

        QVERIFY2(report.contains("boot code: 770 bytes"), qPrintable(report));
        QVERIFY2(report.contains(QString("pages written: %1\n").arg(expected.pages.size())),
                 qPrintable(report));
        QVERIFY2(report.contains("violations: 0"), qPrintable(report));
        const QString difference = expected.differenceFrom(readFile(flashPath));
        QVERIFY2(difference.isEmpty(), qPrintable("RADIO.OBJ: " + difference));
    }

    // A service shop's bench in the window, in real time on the Qt serial driver: eight
    // vorlix-sim radios, one that never gets ready and one that stops acknowledging a page,
    // and a device that is missing. The six good radios hold the file, the faulty ones and the
    // missing one say why in their rows; closing the window in the middle of a second run
    // switches every radio off (DTR set, then the port closed, on every line) and leaves no
    // lock on any device.
    void benchWindowProgramsEightRadios() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QFile::copy(kDemoFolder + "/RADIO.OBJ", dir.filePath("RADIO.OBJ")));
        QVERIFY(QFile::copy(kDemoFolder + "/boot.obj", dir.filePath("boot.obj")));
        const testing::ExpectedFlash expected(readFile(dir.filePath("RADIO.OBJ")));
        QVERIFY(expected.loaded && expected.pages.size() > 10);
        const int stopPage = expected.pages[5];

        testing::Simulator sims[8];
        QStringList devices;
        for (int i = 0; i < 8; ++i) {
            QStringList args{"--report", dir.filePath(QStringLiteral("report%1.txt").arg(i)),
                             "--flash-out", dir.filePath(QStringLiteral("flash%1.bin").arg(i))};
            if (i == 2) {
                args << "--fault"
                     << "no-ready";
            } else if (i == 5) {
                args << "--fault" << QStringLiteral("no-data-ack=%1").arg(stopPage);
            }
            devices << sims[i].start(args, kDeadlineMs);
            QVERIFY2(devices.back().startsWith("/dev/"), qPrintable(devices.back()));
        }
        const QString missing = dir.filePath("radio-not-plugged-in");
        const QString iniPath = dir.filePath("config/RADLOAD.INI");
        const QString recordPath = dir.filePath("runs.csv");
        const QString startDir = QDir::currentPath();
        std::vector<std::unique_ptr<serial::QtCommDriver>> lines;
        std::vector<testing::FaultyDriver*> logs;
        {
            platform::RecordingDialogs dialogs(programmer::kAppTitle);
            platform::QtScheduler scheduler(&dialogs);
            const serial::PortDevices ports(iniPath);
            serial::QtCommDriver driver(scheduler, ports.lookup());
            const platform::Platform platform{scheduler, dialogs};
            programmer::RadLoad::Options options;
            options.iniFileName = iniPath;
            options.helpDirs = {kDemoFolder};
            options.chooser = [&](QWidget*, const programmer::OpenDialogRequest&) {
                return std::optional<QString>(dir.filePath("RADIO.OBJ"));
            };
            options.recordPath = recordPath;
            // The Qt driver of each radio, behind the call log.
            options.benchDrivers = [&](const serial::PortDevices& portDevices) {
                lines.push_back(
                    std::make_unique<serial::QtCommDriver>(scheduler, portDevices.lookup()));
                auto logged = std::make_unique<testing::FaultyDriver>(*lines.back());
                logs.push_back(logged.get());
                return std::unique_ptr<serial::CommDriver>(std::move(logged));
            };
            programmer::RadLoad app(platform, driver, options);
            app.show();
            find<QAction>(app.mainWindow(), "openAction")->trigger();
            find<QAction>(app.mainWindow(), "retainAction")->trigger();
            find<QAction>(app.mainWindow(), "benchAction")->trigger();
            programmer::BenchWindow& bench = app.benchWindow();
            QVERIFY(bench.isVisible());
            bench.addPorts(devices.mid(0, 4) + QStringList{missing} + devices.mid(4));
            QCOMPARE(bench.rowCount(), 9);

            find<QPushButton>(bench, "startButton")->click();
            QTRY_VERIFY_WITH_TIMEOUT(!bench.isRunning(), kDeadlineMs);
            // Rows 0 to 3 and 5 to 8 are the simulators in order; row 4 the missing device. Each
            // as the redraw after its radio's end shows it.
            for (int row : {0, 1, 3, 5, 7, 8}) {
                QTRY_COMPARE_WITH_TIMEOUT(bench.rowState(row), QString("done"), 1000);
            }
            QCOMPARE(bench.rowState(2), QString("Stopped before programming: Time outx"));
            QCOMPARE(bench.rowState(6),
                     QString("Stopped at page %1: Time out error 2!").arg(stopPage));
            QVERIFY2(bench.rowState(4).contains(missing) &&
                         bench.rowState(4).startsWith("Stopped before programming: "),
                     qPrintable(bench.rowState(4)));
            QVERIFY2(dialogs.entries().empty(), qPrintable(dialogs.texts().join(" | ")));

            // A second run, cut in the middle by closing the window.
            find<QPushButton>(bench, "startButton")->click();
            QTRY_VERIFY_WITH_TIMEOUT(bench.rowState(0).startsWith("page ") &&
                                         bench.rowState(0).section(' ', 1, 1).toInt() > 100,
                                     kDeadlineMs);
            QVERIFY(bench.isRunning());
            bench.close();
            QVERIFY(!bench.isRunning());
            QVERIFY(!bench.isVisible());
            for (testing::FaultyDriver* log : logs) {
                const QStringList calls = log->log();
                if (calls.filter("closeComm").isEmpty()) {
                    continue;  // the missing device never opened
                }
                // Radio off (DTR set), boot line off, then the port closed.
                const QStringList escapes = calls.filter("escapeCommFunction");
                QVERIFY2(escapes.size() >= 4 && escapes[escapes.size() - 2].endsWith(" 5") &&
                             escapes.back().endsWith(" 3") && calls.back().startsWith("closeComm"),
                         qPrintable(calls.mid(calls.size() - 6).join(" | ")));
            }
            app.mainWindow().close();
        }
        QDir::setCurrent(startDir);
        // No lock left: every device opens again, held by no one.
        {
            platform::VirtualScheduler scheduler;
            for (const QString& device : devices) {
                serial::QtCommDriver probe(scheduler, [&](const std::string&) {
                    return std::optional<serial::PortDevice>(
                        serial::PortDevice{"COM1", device, serial::DeviceSource::CommandLine});
                });
                int id = -1;
                const serial::CommError opened = probe.openComm("COM1", 512, 700, id);
                QVERIFY2(!opened.failed(), qPrintable(device + ": " + opened.text()));
                probe.closeComm(id);
            }
        }
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(sims[i].stop(kDeadlineMs).exitCode, 0);
            const QString report = QString::fromLocal8Bit(
                readFile(dir.filePath(QStringLiteral("report%1.txt").arg(i))));
            QVERIFY2(report.contains("violations: 0"), qPrintable(report));
            // Closed by each run, and maybe by the look for a lock left (a close too quick
            // for the simulator to notice).
            const int closes = QRegularExpression("port closed by the PC: (\\d+) times")
                                   .match(report)
                                   .captured(1)
                                   .toInt();
            QVERIFY2(closes == 2 || closes == 3, qPrintable(report));
            if (i != 2 && i != 5) {
                const QString difference = expected.differenceFrom(
                    readFile(dir.filePath(QStringLiteral("flash%1.bin").arg(i))));
                QVERIFY2(difference.isEmpty(), qPrintable(QString::number(i) + ": " + difference));
            }
        }
        // Every run of every radio in the record: nine of each Start.
        const std::vector<QStringList> record =
            programmer::RunRecord::parse(readFile(recordPath), nullptr);
        QCOMPARE(record.size(), std::size_t(18));
        int done = 0;
        int cancelled = 0;
        for (const QStringList& f : record) {
            done += f[programmer::RunRecord::Outcome] == "done" ? 1 : 0;
            cancelled += f[programmer::RunRecord::Outcome] == "cancelled" ? 1 : 0;
        }
        QCOMPARE(done, 6);
        QVERIFY(cancelled >= 6);
    }
};

QTEST_MAIN(TestE2e)
#include "test_e2e.moc"
