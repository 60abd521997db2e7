// RADLOAD's bench window as a technician runs it, for bench_radios --window: the windowed
// program built as radload builds it (the real scheduler, the system's driver for each radio),
// with the file chosen, Radio, Program Bench opened, a row for each --port and Start pressed;
// it ends when every radio has ended, with status 0 when all were done.
//
//   bench_window --program FILE [--retain | --no-retain] --port PORT ...
//
// It runs on whatever platform Qt is given (QT_QPA_PLATFORM=offscreen or an X server).
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "platform/Platform.h"
#include "platform/QtScheduler.h"
#include "platform/RecordingDialogs.h"
#include "programmer/BenchWindow.h"
#include "programmer/Locations.h"
#include "programmer/RadLoad.h"
#include "serial/PortDevices.h"
#include "serial/SystemCommDriver.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString file;
    QStringList ports;
    bool retain = true;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--program") && i + 1 < args.size()) {
            file = args[++i];
        } else if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            ports << args[++i];
        } else if (args[i] == QLatin1String("--retain") ||
                   args[i] == QLatin1String("--no-retain")) {
            retain = args[i] == QLatin1String("--retain");
        } else {
            std::fputs(
                "usage: bench_window --program FILE [--retain | --no-retain] --port PORT ...\n",
                stderr);
            return 64;
        }
    }
    programmer::RadLoad::setUpApplication();
    // A box would wait for a click that never comes: every message is noted instead.
    platform::RecordingDialogs dialogs(programmer::kAppTitle);
    platform::QtScheduler scheduler(&dialogs);
    const serial::PortDevices devices(programmer::settingsFilePath());
    const std::unique_ptr<serial::CommDriver> line =
        serial::makeSystemCommDriver(scheduler, devices.lookup());
    const platform::Platform platform{scheduler, dialogs};
    programmer::RadLoad::Options options;
    options.recordPath = programmer::runRecordPath(programmer::settingsFilePath());
    options.chooser = [file](QWidget*, const programmer::OpenDialogRequest&) {
        return std::optional<QString>(file);
    };
    options.benchDrivers = [&scheduler](const serial::PortDevices& portDevices) {
        return serial::makeSystemCommDriver(scheduler, portDevices.lookup());
    };
    programmer::RadLoad radload(platform, *line, options);
    radload.show();
    programmer::MainWindow& main = radload.mainWindow();
    main.findChild<QAction*>(QStringLiteral("openAction"))->trigger();
    if (main.retainUserProgramming() != retain) {
        main.findChild<QAction*>(QStringLiteral("retainAction"))->trigger();
    }
    main.findChild<QAction*>(QStringLiteral("benchAction"))->trigger();
    programmer::BenchWindow& bench = radload.benchWindow();
    bench.addPorts(ports);
    bench.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    int status = 1;
    int idlePolls = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &bench, [&] {
        // Twice in a row: the rows are drawn at most 100 ms after their radio ended.
        idlePolls = bench.isRunning() ? 0 : idlePolls + 1;
        if (idlePolls < 2) {
            return;
        }
        status = 0;
        for (int row = 0; row < bench.rowCount(); ++row) {
            status = bench.rowState(row) == QLatin1String("done") ? status : 1;
        }
        QCoreApplication::exit(status);
    });
    watch.start(200);
    app.exec();
    return status;
}
