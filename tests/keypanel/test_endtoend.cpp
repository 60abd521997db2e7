// The panel in real time on the Qt serial driver against the vorlix-sim program on a
// pseudo-terminal: a key press reaches the radio and its display comes back into the lines.
// Also the keypanel program itself: its command line and its line trace. Every wait is for a
// condition, with a generous deadline.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "PanelControls.h"
#include "keypanel/DisplayLine.h"
#include "keypanel/KeypadPanel.h"
#include "platform/Dialogs.h"
#include "platform/QtScheduler.h"
#include "platform/RecordingDialogs.h"
#include "platform/Scheduler.h"
#include "serial/PortDevices.h"
#include "serial/QtCommDriver.h"
#include "tests/SimulatorProcess.h"
#include "tests/SpecialFiles.h"

using kptest::KeypadPanel;
using kptest::PanelControls;

namespace {

constexpr int kDeadlineMs = 15000;
const QString kKeypanelPath = QStringLiteral(VORLIX_BINARY_DIR "/keypanel/keypanel");

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyPressReachesTheRadioAndItsDisplayComesBack() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString reportPath = dir.filePath(QStringLiteral("report.txt"));

        testing::Simulator simulator;
        const QString device = simulator.start({QStringLiteral("--report"), reportPath});
        QVERIFY2(device.startsWith(QLatin1String("/dev/")),
                 qPrintable(QStringLiteral("first line: '%1'; stderr: %2")
                                .arg(device, simulator.program().errorOutput())));
        const QByteArray saved = qgetenv("VORLIX_COM1");
        qputenv("VORLIX_COM1", device.toLocal8Bit());

        {
            platform::RecordingDialogs dialogs(QStringLiteral("Remote"));
            platform::QtScheduler scheduler(&dialogs);
            serial::QtCommDriver driver(scheduler);
            const platform::Platform platform{scheduler, dialogs};
            KeypadPanel panel(platform, driver, {});
            panel.show();
            const PanelControls ui(panel);
            QCOMPARE(panel.windowTitle(), QStringLiteral("Vorlix (COM1)"));
            QCOMPARE(panel.portStatus(), QStringLiteral("OK"));

            // The start-up's refresh.
            QTRY_VERIFY_WITH_TIMEOUT(ui.displayTop->text().startsWith(QLatin1String("VORLIX")),
                                     kDeadlineMs);

            QTest::mouseClick(panel.key(5), Qt::LeftButton);
            // The read-back 300 ms after the key may come before a slow line has brought the
            // whole reply; the refresh once a second then shows it all.
            ui.autoRefresh->click();
            QTRY_VERIFY_WITH_TIMEOUT(ui.displayBottom->text().contains(QLatin1String("KEY 5")),
                                     kDeadlineMs);
            QVERIFY(ui.displayTop->text().contains(QLatin1String("CH 01")));

            // The up arrow: the radio goes to the next channel.
            QTest::mouseClick(panel.key(12), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(ui.displayTop->text().contains(QLatin1String("CH 02")),
                                     kDeadlineMs);
            QVERIFY(ui.displayBottom->text().contains(QLatin1String("KEY u")));

            panel.close();
            QCOMPARE(panel.portStatus(), QStringLiteral("OK"));
            QVERIFY(dialogs.entries().empty());
        }

        if (saved.isNull()) {
            qunsetenv("VORLIX_COM1");
        } else {
            qputenv("VORLIX_COM1", saved);
        }
        QCOMPARE(simulator.stop(kDeadlineMs).exitCode, 0);
        QFile report(reportPath);
        QVERIFY2(report.open(QIODevice::ReadOnly), qPrintable(reportPath));
        const QString text = QString::fromLocal8Bit(report.readAll());
        QVERIFY2(text.contains(QLatin1String("keys: 2 \"5u\"")), qPrintable(text));
    }

    // --device as the program takes it: the device opened under the panel's port name, with
    // no variable set and a settings file that names another device. A key reaches the radio,
    // its display comes back, the caption and the status line name the device; and once the
    // radio's far end has gone the status line says so.
    void deviceOptionOpensThatDevice() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        testing::Simulator simulator;
        const QString device = simulator.start();
        QVERIFY2(device.startsWith(QLatin1String("/dev/")), qPrintable(device));
        const QByteArray saved = qgetenv("VORLIX_COM1");
        qunsetenv("VORLIX_COM1");
        const QString ini = dir.filePath(QStringLiteral("RADLOAD.INI"));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Devices]\nCOM1=/nonexistent/ttyUSB9\n");
        }
        {
            serial::PortDevices devices(ini);
            devices.setCommandLineDevice(keypanel::panelPortName({}), device);
            platform::RecordingDialogs dialogs(QStringLiteral("Remote"));
            platform::QtScheduler scheduler(&dialogs);
            serial::QtCommDriver driver(scheduler, devices.lookup());
            const platform::Platform platform{scheduler, dialogs};
            KeypadPanel panel(platform, driver, {}, &devices);
            panel.show();
            const PanelControls ui(panel);
            QCOMPARE(panel.windowTitle(), QStringLiteral("Vorlix (%1)").arg(device));
            QCOMPARE(panel.statusLine(), QStringLiteral("Open: %1").arg(device));

            QTest::mouseClick(panel.key(5), Qt::LeftButton);
            ui.autoRefresh->click();
            QTRY_VERIFY_WITH_TIMEOUT(ui.displayBottom->text().contains(QLatin1String("KEY 5")),
                                     kDeadlineMs);

            QCOMPARE(simulator.stop(kDeadlineMs).exitCode, 0);
            QTRY_COMPARE_WITH_TIMEOUT(
                panel.statusLine(),
                QStringLiteral("Gone: %1 went away. Plug it in, then start the panel again.")
                    .arg(device),
                kDeadlineMs);
            panel.close();
            QVERIFY(dialogs.entries().empty());
        }
        if (!saved.isNull()) {
            qputenv("VORLIX_COM1", saved);
        }

        // The program itself: --device opens that device, as its trace shows, with the
        // start-up's refresh answered.
        testing::Simulator again;
        const QString second = again.start();
        QVERIFY2(second.startsWith(QLatin1String("/dev/")), qPrintable(second));
        const QString tracePath = dir.filePath(QStringLiteral("kp.trace"));
        testing::ProgramRun program(kKeypanelPath, {QStringLiteral("--device"), second,
                                                    QStringLiteral("--trace"), tracePath});
        program.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"))
            .set(QStringLiteral("XDG_CONFIG_HOME"), dir.path())
            .unset(QStringLiteral("VORLIX_COM1"));
        QVERIFY(program.start());
        const auto trace = [&tracePath] {
            QFile file(tracePath);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(trace().contains(QRegularExpression(
                                      QStringLiteral("\\s<RAD\\s+0x56 V  command \"D\"\\n"))),
                                  qPrintable(trace()), kDeadlineMs);
        QVERIFY2(trace().contains(QStringLiteral("open COM1 on %1 (queues 512/512)").arg(second)),
                 qPrintable(trace()));
        program.terminate();
        QCOMPARE(program.finish(kDeadlineMs).exitCode, 128 + SIGTERM);
        QCOMPARE(again.stop(kDeadlineMs).exitCode, 0);
    }

    void commandLineAnsweredWithoutAWindow_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("needsDisplay");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString noFile = QStringLiteral("keypanel: --trace needs a file name");
        QTest::newRow("--help") << QStringList{"--help"} << false << 0 << "Usage: keypanel"
                                << "";
        QTest::newRow("--version")
            << QStringList{"COM2", "--version"} << false << 0 << "keypanel " VORLIX_VERSION "\n"
            << "";
        QTest::newRow("--trace without a file")
            << QStringList{"--trace"} << true << 64 << "" << noFile;
        QTest::newRow("--trace without a file after the port")
            << QStringList{"COM2", "--trace"} << true << 64 << "" << noFile;
        QTest::newRow("--device without a path")
            << QStringList{"COM2", "--device"} << true << 64 << ""
            << "keypanel: --device needs a device path";
        QTest::newRow("trace file that cannot be written")
            << QStringList{"--trace", "/nonexistent/kp.trace"} << true << 7 << ""
            << "keypanel: Cannot write the trace file /nonexistent/kp.trace: ";
        // A FIFO with no reader must not hold the start, nor a device take the trace.
        const QString fifo = m_dir.filePath(QStringLiteral("kp.fifo"));
        QVERIFY(testing::makeSpecial(testing::Special::Fifo, fifo));
        QTest::newRow("trace file is a FIFO") << QStringList{"--trace", fifo} << true << 7 << ""
                                              << "keypanel: Cannot write the trace file " + fifo +
                                                     ": " + testing::saidOf(testing::Special::Fifo);
        QTest::newRow("trace file is a device")
            << QStringList{"--trace", "/dev/full"} << true << 7 << ""
            << "keypanel: Cannot write the trace file /dev/full: " +
                   testing::saidOf(testing::Special::Device);
    }
    void commandLineAnsweredWithoutAWindow() {
        QFETCH(QStringList, args);
        QFETCH(bool, needsDisplay);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        testing::ProgramRun program(kKeypanelPath, args);
        // No window system at all for what must be answered before the application object
        // exists; otherwise the offscreen one, so that a window would open if one were made.
        // The port named is no device, so a start that went too far fails loudly.
        program
            .set(QStringLiteral("QT_QPA_PLATFORM"),
                 needsDisplay ? QStringLiteral("offscreen") : QStringLiteral("no-such-platform"))
            .set(QStringLiteral("VORLIX_COM1"), QStringLiteral("/nonexistent/tty"))
            .set(QStringLiteral("VORLIX_COM2"), QStringLiteral("/nonexistent/tty"));
        const testing::ProgramResult ran = program.run(kDeadlineMs);
        QCOMPARE(ran.exitCode, status);
        const QString& gotOut = ran.out;
        const QString& gotErr = ran.err;
        QVERIFY2(out.isEmpty() ? gotOut.isEmpty() : gotOut.startsWith(out), qPrintable(gotOut));
        // Qt may have its own say on stderr; the program's lines are those it signs.
        const QStringList signedLines =
            gotErr.split(QLatin1Char('\n'))
                .filter(QRegularExpression(QStringLiteral("^keypanel:")));
        QVERIFY2(err.isEmpty() ? signedLines.isEmpty()
                               : signedLines.size() == 1 && signedLines.first().startsWith(err),
                 qPrintable(gotErr));
    }

    // The trace names the step each byte belongs to: the start-up's refresh goes out before the
    // panel exists, its reply is read back under the command that asked for it.
    void traceNamesTheStartUpRefresh() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tracePath = dir.filePath(QStringLiteral("kp.trace"));
        testing::Simulator simulator;
        const QString device = simulator.start();
        QVERIFY2(device.startsWith(QLatin1String("/dev/")), qPrintable(device));

        testing::ProgramRun program(kKeypanelPath, {QStringLiteral("--trace"), tracePath});
        program.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"))
            .set(QStringLiteral("VORLIX_COM1"), device);
        QVERIFY(program.start());
        const auto trace = [&tracePath] {
            QFile file(tracePath);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        const QRegularExpression sent(QStringLiteral("\\sPC>\\s+0x44 D  start-up\\n"));
        const QRegularExpression readBack(QStringLiteral("\\s<RAD\\s+0x56 V  command \"D\"\\n"));
        QTRY_VERIFY2_WITH_TIMEOUT(trace().contains(readBack), qPrintable(trace()), kDeadlineMs);
        QVERIFY2(trace().contains(sent), qPrintable(trace()));
        QVERIFY(trace().startsWith(QLatin1String("# KEYPANEL line trace")));

        // A kill closes the panel as its own close does: the port closed, no line switched.
        program.terminate();
        QCOMPARE(program.finish(kDeadlineMs).exitCode, 128 + 15);
        QVERIFY2(trace().contains(QRegularExpression(QStringLiteral("--    close port\n.*--    end "
                                                                    "of trace\n$"))),
                 qPrintable(trace()));
        QVERIFY2(!trace().contains(QLatin1String("--    line ")), qPrintable(trace()));
        QCOMPARE(simulator.stop(kDeadlineMs).exitCode, 0);
    }

    // Nobody reads what it writes: standard output and error on a pipe whose reader has
    // gone, and Qt with something to say there (no runtime folder). The panel runs on:
    // the start-up's refresh is answered, and a kill closes it as its own close does, with
    // its status and the trace to its end.
    void runsOnWithNobodyReadingItsOutput() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString tracePath = dir.filePath(QStringLiteral("kp.trace"));
        testing::Simulator simulator;
        const QString device = simulator.start();
        QVERIFY2(device.startsWith(QLatin1String("/dev/")), qPrintable(device));

        testing::ProgramRun program(kKeypanelPath, {QStringLiteral("--trace"), tracePath});
        program.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"))
            .set(QStringLiteral("VORLIX_COM1"), device)
            .set(QStringLiteral("XDG_CONFIG_HOME"), dir.path())
            .unset(QStringLiteral("XDG_RUNTIME_DIR"))
            .readerGone(testing::ProgramRun::Outputs::StandardAndErrors);
        QVERIFY(program.start());
        const auto trace = [&tracePath] {
            QFile file(tracePath);
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(trace().contains(QRegularExpression(
                                      QStringLiteral("\\s<RAD\\s+0x56 V  command \"D\"\\n"))) ||
                                      !program.isRunning(),
                                  qPrintable(trace()), kDeadlineMs);
        const bool ranOn = program.isRunning();
        program.terminate();
        const testing::ProgramResult ended = program.finish(kDeadlineMs);
        QVERIFY2(ranOn && ended.exitCode == 128 + SIGTERM, qPrintable(ended.describe()));
        QVERIFY2(trace().contains(QRegularExpression(QStringLiteral("--    close port\n.*--    end "
                                                                    "of trace\n$"))),
                 qPrintable(trace()));
        QCOMPARE(simulator.stop(kDeadlineMs).exitCode, 0);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
