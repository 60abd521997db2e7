// The whole program in real time, on the Qt serial driver, against the vorlix-sim program on
// a pseudo-terminal: the demo's object file is chosen, Radio, Program runs the boot sequence,
// OK writes the pages, and the radio's flash then holds exactly the file. Every wait is for a
// condition, with a generous deadline.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "MainRig.h"
#include "platform/Dialogs.h"
#include "platform/QtScheduler.h"
#include "platform/RecordingDialogs.h"
#include "platform/Scheduler.h"
#include "programmer/RadLoad.h"
#include "serial/PortDevices.h"
#include "serial/QtCommDriver.h"
#include "tests/EndToEnd.h"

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
};

QTEST_MAIN(TestE2e)
#include "test_e2e.moc"
