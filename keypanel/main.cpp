// KEYPANEL: the keypad panel on the port named by the first argument ("COM2", else COM1).
//
//   keypanel [COM2] [--device PATH] [--trace FILE] [--help] [--version]
#include <QStringList>
#include <cstdio>

#include "keypanel/KeypadPanel.h"
#include "keypanel/PanelWords.h"
#include "platform/Dialogs.h"
#include "platform/FileName.h"
#include "platform/GuardedApplication.h"
#include "platform/HandlerGuard.h"
#include "platform/Platform.h"
#include "platform/ProgramArguments.h"
#include "platform/QtDialogs.h"
#include "platform/QtScheduler.h"
#include "platform/Scheduler.h"
#include "platform/SignalWatcher.h"
#include "platform/Terminal.h"
#include "platform/UserConfig.h"
#include "serial/LineTrace.h"
#include "serial/PortDevices.h"
#include "serial/RadioLine.h"

namespace {

// The status RADLOAD also gives a command line it cannot follow.
constexpr int kUsageExitStatus = 64;

}  // namespace

int main(int argc, char** argv) {
    platform::SignalWatcher::ignoreClosedPipes();
    // --help and --version need no display, so they are answered before the application
    // object exists.
    for (int i = 1; i < argc; ++i) {
        const QLatin1String a(argv[i]);
        if (a == QLatin1String("--trace") || a == QLatin1String("--device")) {
            ++i;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            platform::writeText(stdout, QString::fromUtf8(keypanel::PanelWords::usage()));
            return 0;
        } else if (a == QLatin1String("--version")) {
            platform::writeText(stdout, QStringLiteral("keypanel " VORLIX_VERSION "\n"));
            return 0;
        }
    }

    // The application object takes out the window system's own options (-platform ...);
    // our own are taken out next, so the port is still chosen by the first of the rest.
    platform::GuardedApplication app(argc, argv);
    // args[i - 1] is argv[i] as text.
    const QStringList args = platform::programArguments(argc, argv);
    QStringList panelArgs;
    QString tracePath;
    QString devicePath;
    for (int i = 1; i <= args.size(); ++i) {
        const QString& a = args[i - 1];
        if (a == QLatin1String("--trace")) {
            if (i + 1 > args.size()) {
                platform::writeText(stderr,
                                    QStringLiteral("keypanel: --trace needs a file name\n"));
                return kUsageExitStatus;
            }
            ++i;
            // A name that is not valid text would name another file once it is text.
            if (const auto bytes = platform::undecodableArgument(argv[i])) {
                platform::writeText(stderr,
                                    QStringLiteral("keypanel: Cannot write the trace file %1: its "
                                                   "name is not valid UTF-8 text; choose another "
                                                   "name\n")
                                        .arg(platform::escapedFileName(*bytes)));
                return serial::kTraceFileExitStatus;
            }
            tracePath = args[i - 1];
        } else if (a == QLatin1String("--device")) {
            if (i + 1 > args.size() || args[i].isEmpty()) {
                platform::writeText(stderr,
                                    QString::fromUtf8(keypanel::PanelWords::deviceNeeded()));
                return kUsageExitStatus;
            }
            devicePath = args[i++];
        } else {
            panelArgs << a;
        }
    }

    // RADLOAD's settings file, for the devices chosen there; the panel never writes it.
    serial::PortDevices devices(platform::userConfigFilePath(QStringLiteral("RADLOAD.INI")));
    if (!devicePath.isEmpty()) {
        devices.setCommandLineDevice(keypanel::panelPortName(panelArgs), devicePath);
    }

    QApplication::setApplicationName(QStringLiteral("Remote"));
    platform::QtDialogs dialogs(QStringLiteral("Remote"));
    app.setReporter(&dialogs);
    platform::QtScheduler scheduler(&dialogs);
    // The trace file is made before the panel, so one that cannot be written stops the start.
    serial::RadioLine line(scheduler, devices, tracePath, QStringLiteral("KEYPANEL"), "keypanel",
                           stderr);
    if (!line.ok()) {
        return serial::kTraceFileExitStatus;
    }
    serial::LineTrace* const tracer = line.trace();
    const platform::Platform platform{scheduler, dialogs};

    // The panel sends its first refresh while it is being created, so the trace asks it for
    // the command only once it exists.
    const keypanel::KeypadPanel* panel = nullptr;
    if (tracer) {
        tracer->setStepProvider([&panel] {
            if (!panel) {
                return QStringLiteral("start-up");
            }
            QByteArray command = panel->commandBuffer();
            const int end = command.indexOf('@');
            if (end >= 0) {
                command.truncate(end);
            }
            return QStringLiteral("command \"%1\"").arg(QString::fromLatin1(command));
        });
    }
    keypanel::KeypadPanel window(platform, line.driver(), panelArgs, &devices);
    panel = &window;
    // A logout, a kill or Ctrl-C in its terminal close the panel as its own close does: the
    // port is closed and no line switched.
    platform::SignalWatcher stopSignals(platform::SignalWatcher::programStops());
    QObject::connect(&stopSignals, &platform::SignalWatcher::received, &app, [&](int signal) {
        window.close();
        QCoreApplication::exit(platform::SignalWatcher::exitStatus(signal));
    });
    window.show();
    return app.exec();
}
