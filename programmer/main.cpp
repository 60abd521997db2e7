// RADLOAD: programs a firmware image into a VORLIX radio through the service cable.
//
//   radload [--trace FILE]                 the windowed program
//   radload --program FILE [--port COMn] [--retain | --no-retain] [--trace FILE]
//                                          one radio from the terminal
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/GuardedApplication.h"
#include "platform/HandlerGuard.h"
#include "platform/Platform.h"
#include "platform/QtDialogs.h"
#include "platform/QtScheduler.h"
#include "platform/Scheduler.h"
#include "programmer/Batch.h"
#include "programmer/RadLoad.h"
#include "serial/LineTrace.h"
#include "serial/QtCommDriver.h"

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    const programmer::CommandLine cmd = programmer::ParseCommandLine(args);
    if (cmd.help) {
        std::fputs(programmer::kRadloadUsage, stdout);
        return 0;
    }
    if (cmd.version) {
        // Also where the help file was found: the first thing to check on an installation.
        QCoreApplication core(argc, argv);
        std::printf("radload %s\n", VORLIX_VERSION);
        const QString help = programmer::FindHelpFile();
        std::printf("help file: %s\n",
                    help.isEmpty() ? "not found"
                                   : QDir::toNativeSeparators(help).toLocal8Bit().constData());
        return 0;
    }
    if (!cmd.error.isEmpty()) {
        std::fprintf(stderr, "radload: %s\n(radload --help lists the options)\n",
                     cmd.error.toLocal8Bit().constData());
        return programmer::kExitUsage;
    }

    // A batch run shows no window: the very same windows run on the off-screen platform.
    if (cmd.batch()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    platform::GuardedApplication app(argc, argv);
    programmer::RadLoad::SetUpApplication();
    platform::QtDialogs screenDialogs(programmer::kAppTitle);
    programmer::StreamDialogs batchDialogs(programmer::kAppTitle, stderr);
    platform::Dialogs& dialogs = cmd.batch() ? static_cast<platform::Dialogs&>(batchDialogs)
                                             : static_cast<platform::Dialogs&>(screenDialogs);
    app.setReporter(&dialogs);
    platform::QtScheduler scheduler(&dialogs);
    serial::QtCommDriver qtDriver(scheduler);
    // The trace file is made before any window, so one that cannot be written stops the start.
    std::unique_ptr<serial::TracingCommDriver> tracer;
    if (!cmd.tracePath.isEmpty()) {
        QString why;
        tracer = serial::TracingCommDriver::Create(qtDriver, cmd.tracePath,
                                                   QStringLiteral("RADLOAD"), &why);
        if (!tracer) {
            std::fprintf(stderr, "radload: %s\n", why.toLocal8Bit().constData());
            return programmer::kExitTrace;
        }
    }
    serial::CommDriver* driver =
        tracer ? static_cast<serial::CommDriver*>(tracer.get()) : &qtDriver;
    const platform::Platform platform{scheduler, dialogs};

    if (cmd.batch()) {
        return programmer::RunBatch(cmd, platform, batchDialogs, *driver, stdout,
                                    programmer::SettingsFilePath(), tracer.get());
    }

    programmer::RadLoad radload(platform, *driver, {});
    if (tracer) {
        tracer->setStepProvider([&radload] { return programmer::TraceStep(radload.RadComForm); });
    }
    radload.Show();
    return app.exec();
}
