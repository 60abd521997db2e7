// The panel in real time on the Qt serial driver against the vorlix-sim program on a
// pseudo-terminal: a key press reaches the radio and its display comes back into the lines.
// Every wait is for a condition, with a generous deadline.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "keypanel/DisplayLine.h"
#include "keypanel/Panel.h"
#include "platform/Dialogs.h"
#include "platform/QtScheduler.h"
#include "platform/RecordingDialogs.h"
#include "platform/Scheduler.h"
#include "serial/QtCommDriver.h"
#include "tests/SimulatorProcess.h"

using keypanel::TForm1;

namespace {

using testing::kSimulatorPath;
constexpr int kDeadlineMs = 15000;

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyPressReachesTheRadioAndItsDisplayComesBack() {
        if (!QFile::exists(kSimulatorPath)) {
            QSKIP("vorlix-sim is not built");
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString reportPath = dir.filePath(QStringLiteral("report.txt"));

        QProcess simulator;
        const QString device =
            testing::StartSimulator(simulator, {QStringLiteral("--report"), reportPath});
        QVERIFY2(
            device.startsWith(QLatin1String("/dev/")),
            qPrintable(QStringLiteral("first line: '%1'; stderr: %2")
                           .arg(device, QString::fromLocal8Bit(simulator.readAllStandardError()))));
        const QByteArray saved = qgetenv("VORLIX_COM1");
        qputenv("VORLIX_COM1", device.toLocal8Bit());

        {
            platform::RecordingDialogs dialogs(QStringLiteral("Remote"));
            platform::QtScheduler scheduler(&dialogs);
            serial::QtCommDriver driver(scheduler);
            const platform::Platform platform{scheduler, dialogs};
            TForm1 panel(platform, driver, {});
            panel.show();
            QCOMPARE(panel.windowTitle(), QStringLiteral("Vorlix (COM1)"));
            QCOMPARE(panel.Label100->text(), QStringLiteral("OK"));

            // The start-up's refresh.
            QTRY_VERIFY_WITH_TIMEOUT(panel.Label2->text().startsWith(QLatin1String("VORLIX")),
                                     kDeadlineMs);

            QTest::mouseClick(panel.SpeedButton(5), Qt::LeftButton);
            // The read-back 300 ms after the key may come before a slow line has brought the
            // whole reply; the refresh once a second then shows it all.
            panel.CheckBox1->click();
            QTRY_VERIFY_WITH_TIMEOUT(panel.Label3->text().contains(QLatin1String("KEY 5")),
                                     kDeadlineMs);
            QVERIFY(panel.Label2->text().contains(QLatin1String("CH 01")));

            // The up arrow: the radio goes to the next channel.
            QTest::mouseClick(panel.SpeedButton(12), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(panel.Label2->text().contains(QLatin1String("CH 02")),
                                     kDeadlineMs);
            QVERIFY(panel.Label3->text().contains(QLatin1String("KEY u")));

            panel.close();
            QCOMPARE(panel.Label100->text(), QStringLiteral("OK"));
            QVERIFY(dialogs.entries().empty());
        }

        if (saved.isNull()) {
            qunsetenv("VORLIX_COM1");
        } else {
            qputenv("VORLIX_COM1", saved);
        }
        simulator.terminate();
        QVERIFY(simulator.waitForFinished(kDeadlineMs));
        QFile report(reportPath);
        QVERIFY2(report.open(QIODevice::ReadOnly), qPrintable(reportPath));
        const QString text = QString::fromLocal8Bit(report.readAll());
        QVERIFY2(text.contains(QLatin1String("keys: 2 \"5u\"")), qPrintable(text));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_endtoend.moc"
