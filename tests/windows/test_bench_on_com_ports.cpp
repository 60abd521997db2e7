// RADLOAD's bench window on the Windows comm driver, as the program builds it, run under Wine
// by test_wine_programs with COM1, COM2 and COM7 of its prefix leading to the pseudo-terminals
// of three vorlix-sim radios and COM9 to nothing. The three radios are programmed; the fourth
// row says its device is missing; a second run cut short by closing the window ends with every
// radio cancelled. Each run goes into the run record in %LOCALAPPDATA%\VORLIX. The object file
// is the first argument; on its own it finds no radio and fails.
#include <QAction>
#include <QCoreApplication>
#include <QPushButton>
#include <QtTest>

#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "platform/RecordingDialogs.h"
#include "programmer/BenchWindow.h"
#include "programmer/Locations.h"
#include "programmer/RadLoad.h"
#include "serial/PortDevices.h"
#include "serial/SystemCommDriver.h"

namespace {
QString objectFile;
}

class TestBenchOnComPorts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void benchOfThreeRadiosAndAMissingDevice() {
        constexpr int kDeadlineMs = 120'000;
        QVERIFY2(!objectFile.isEmpty(), "the object file is the first argument");
        platform::RecordingDialogs dialogs(programmer::kAppTitle);
        platform::QtScheduler scheduler(&dialogs);
        const serial::PortDevices devices(programmer::settingsFilePath());
        const auto line = serial::makeSystemCommDriver(scheduler, devices.lookup());
        const platform::Platform platform{scheduler, dialogs};
        programmer::RadLoad::Options options;
        options.recordPath = programmer::runRecordPath(programmer::settingsFilePath());
        options.chooser = [](QWidget*, const programmer::OpenDialogRequest&) {
            return std::optional<QString>(objectFile);
        };
        options.benchDrivers = [&scheduler](const serial::PortDevices& portDevices) {
            return serial::makeSystemCommDriver(scheduler, portDevices.lookup());
        };
        programmer::RadLoad app(platform, *line, options);
        app.show();
        programmer::MainWindow& main = app.mainWindow();
        main.findChild<QAction*>(QStringLiteral("openAction"))->trigger();
        // Every page of the file, whatever the settings file of the prefix says.
        if (main.retainUserProgramming()) {
            main.findChild<QAction*>(QStringLiteral("retainAction"))->trigger();
        }
        main.findChild<QAction*>(QStringLiteral("benchAction"))->trigger();
        programmer::BenchWindow& bench = app.benchWindow();
        // COM7 and COM9 are devices of their own, as --port takes them.
        bench.addPorts({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM7"),
                        QStringLiteral("COM9")});
        auto* start = bench.findChild<QPushButton*>(QStringLiteral("startButton"));
        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(!bench.isRunning(), kDeadlineMs);
        // Each row as the redraw after its end shows it.
        for (int row = 0; row < 3; ++row) {
            QTRY_COMPARE_WITH_TIMEOUT(bench.rowState(row), QStringLiteral("done"), 1000);
        }
        QVERIFY2(bench.rowState(3).startsWith(QLatin1String("Stopped before programming: ")) &&
                     bench.rowState(3).contains(QLatin1String("COM9")),
                 qPrintable(bench.rowState(3)));
        QVERIFY2(dialogs.entries().empty(), qPrintable(dialogs.texts().join(QLatin1String(" | "))));

        start->click();
        QTRY_VERIFY_WITH_TIMEOUT(bench.rowState(0).startsWith(QLatin1String("page ")) &&
                                     bench.rowState(0).section(QLatin1Char(' '), 1, 1).toInt() > 50,
                                 kDeadlineMs);
        bench.close();
        QVERIFY(!bench.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(bench.rowState(0).startsWith(QLatin1String("Cancelled at page ")),
                                 1000);
        main.close();
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc > 1) {
        objectFile = QString::fromLocal8Bit(argv[1]);
    }
    TestBenchOnComPorts test;
    // The object file is no test function's name.
    return QTest::qExec(&test, 1, argv);
}

#include "test_bench_on_com_ports.moc"
