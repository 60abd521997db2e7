// RADLOAD: programs a firmware image into a VORLIX radio through the service cable.
//
//   radload [--trace FILE]                 the windowed program
//   radload --program FILE [--port PORT] [--retain | --no-retain] [--trace FILE]
//                                          one radio from the terminal
//   radload --list-ports                   the serial devices and what COM1 to COM4 open
//   radload --record-show [N]              the run record's last runs
// --record FILE names the run record in place of the usual one.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "platform/FileName.h"
#include "platform/GuardedApplication.h"
#include "platform/IniFile.h"
#include "platform/Platform.h"
#include "platform/ProgramArguments.h"
#include "platform/QtDialogs.h"
#include "platform/QtScheduler.h"
#include "platform/SignalWatcher.h"
#include "platform/Terminal.h"
#include "programmer/BatchRun.h"
#include "programmer/Bench.h"
#include "programmer/CommandLine.h"
#include "programmer/Locations.h"
#include "programmer/PortListing.h"
#include "programmer/RadLoad.h"
#include "programmer/RunRecord.h"
#include "programmer/StreamDialogs.h"
#include "serial/LineTrace.h"
#include "serial/PortDevices.h"
#include "serial/RadioLine.h"
#include "serial/SystemCommDriver.h"
#include "serial/SystemDeviceList.h"

namespace {

// The port name a device path given with --port is opened under: the port object opens port
// names only, and a run has one port.
const QString kDevicePathPort = QStringLiteral("COM1");

// The port a run opens for what --port gave: a port name as it is, a device path as
// kDevicePathPort, which devices then opens that device for.
QString portFor(serial::PortDevices& devices, const QString& given) {
    if (!programmer::isDevicePath(given)) {
        return given;
    }
    devices.setCommandLineDevice(kDevicePathPort, given);
    return kDevicePathPort;
}

// RADLOAD's line to the radio on the devices given, traced to tracePath when it names a file.
std::unique_ptr<serial::RadioLine> radloadLine(platform::Scheduler& scheduler,
                                               const serial::PortDevices& devices,
                                               const QString& tracePath) {
    return std::make_unique<serial::RadioLine>(scheduler, devices, tracePath,
                                               QStringLiteral("RADLOAD"), "radload", stderr);
}

// A settings file that cannot serve (a FIFO, a folder, too large) is named once at the
// start; the program goes on with the defaults and never writes over it.
void reportSettingsFile(platform::Dialogs& dialogs) {
    const QString problem = platform::IniFile(programmer::settingsFilePath()).problem();
    if (!problem.isEmpty()) {
        dialogs.showMessage(problem);
    }
}

// The bytes of the argument that became text, when they do not come back from it: the name
// cannot be used as it was given.
std::optional<QByteArray> undecodedName(int argc, char** argv, const QStringList& args,
                                        const QString& text) {
    for (int i = 1; i < argc && i <= args.size() && !text.isEmpty(); ++i) {
        const auto bytes = platform::undecodableArgument(argv[i]);
        if (bytes && args[i - 1] == text) {
            return bytes;
        }
    }
    return std::nullopt;
}

// One radio from the terminal: no window, no display needed.
int runFromTerminal(int argc, char** argv, programmer::CommandLine cmd) {
    QCoreApplication app(argc, argv);
    programmer::RadLoad::setUpApplication();
    programmer::StreamDialogs dialogs(programmer::kAppTitle, stderr);
    platform::QtScheduler scheduler(&dialogs);
    serial::PortDevices devices(programmer::settingsFilePath());
    if (cmd.port) {
        cmd.port = portFor(devices, *cmd.port);
    }
    const auto line = radloadLine(scheduler, devices, cmd.tracePath);
    if (!line->ok()) {
        return programmer::BatchExit::kTraceFile;
    }
    reportSettingsFile(dialogs);
    // A record that another program holds is waited for off the loop, a few seconds at the
    // most; the run's last line and its exit follow its line in the record.
    programmer::RunRecord record(
        programmer::runRecordPath(programmer::settingsFilePath(), cmd.recordPath), scheduler);
    programmer::BatchRun run(scheduler, line->driver(), dialogs, stdout);
    run.setPortDevices(&devices);
    run.setRecord(&record);
    QObject::connect(&run, &programmer::BatchRun::recordProblem, &run,
                     [&dialogs](const QString& text) { dialogs.showMessage(text); });
    QObject::connect(&run, &programmer::BatchRun::finished, &app, &QCoreApplication::exit);
    // Ctrl-C, a kill or the terminal going away stop the run as Cancel does.
    platform::SignalWatcher stopSignals(platform::SignalWatcher::programStops());
    QObject::connect(&stopSignals, &platform::SignalWatcher::received, &run,
                     &programmer::BatchRun::stopBySignal);
    if (!run.start(cmd, programmer::settingsFilePath(), line->trace()) || run.isFinished()) {
        return run.exitStatus();
    }
    return app.exec();
}

// Radios on two or more ports at once: each with a driver, devices and trace of its own.
int runBench(int argc, char** argv, const programmer::CommandLine& cmd) {
    QCoreApplication app(argc, argv);
    programmer::RadLoad::setUpApplication();
    programmer::StreamDialogs dialogs(programmer::kAppTitle, stderr);
    platform::QtScheduler scheduler(&dialogs);
    reportSettingsFile(dialogs);
    // The drivers first: the bench's runs switch their radios off through them as they go.
    std::vector<std::unique_ptr<serial::PortDevices>> devices;
    std::vector<std::unique_ptr<serial::RadioLine>> lines;
    std::vector<QString> ports;
    for (const QString& given : cmd.ports) {
        auto own = std::make_unique<serial::PortDevices>(programmer::settingsFilePath());
        const QString port = portFor(*own, given);
        const QString trace =
            cmd.tracePath.isEmpty() ? QString() : programmer::tracePathFor(cmd.tracePath, given);
        auto line = radloadLine(scheduler, *own, trace);
        if (!line->ok()) {
            return programmer::BatchExit::kTraceFile;
        }
        devices.push_back(std::move(own));
        lines.push_back(std::move(line));
        ports.push_back(port);
    }
    // Off the loop: a record that another program holds keeps no radio waiting.
    programmer::RunRecord record(
        programmer::runRecordPath(programmer::settingsFilePath(), cmd.recordPath), scheduler);
    programmer::Bench bench(scheduler, stdout, stderr);
    bench.setRecord(&record);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        bench.addRadio(cmd.ports[static_cast<int>(i)], ports[i], lines[i]->driver(),
                       devices[i].get(), lines[i]->trace());
    }
    QObject::connect(&bench, &programmer::Bench::finished, &app, &QCoreApplication::exit);
    platform::SignalWatcher stopSignals(platform::SignalWatcher::programStops());
    QObject::connect(&stopSignals, &platform::SignalWatcher::received, &bench,
                     &programmer::Bench::stopBySignal);
    bench.start(cmd, programmer::settingsFilePath());
    if (bench.isFinished()) {
        return bench.exitStatus();
    }
    return app.exec();
}

int runWindows(int argc, char** argv, const programmer::CommandLine& cmd) {
    platform::GuardedApplication app(argc, argv);
    programmer::RadLoad::setUpApplication();
    platform::QtDialogs dialogs(programmer::kAppTitle);
    app.setReporter(&dialogs);
    platform::QtScheduler scheduler(&dialogs);
    const serial::PortDevices devices(programmer::settingsFilePath());
    const auto line = radloadLine(scheduler, devices, cmd.tracePath);
    if (!line->ok()) {
        return programmer::BatchExit::kTraceFile;
    }
    reportSettingsFile(dialogs);
    const platform::Platform platform{scheduler, dialogs};

    programmer::RadLoad::Options options;
    options.recordPath = programmer::runRecordPath(programmer::settingsFilePath(), cmd.recordPath);
    // Each radio of the bench window on a driver of its own, on the devices its port opens.
    options.benchDrivers = [&scheduler](const serial::PortDevices& portDevices) {
        return serial::makeSystemCommDriver(scheduler, portDevices.lookup());
    };
    programmer::RadLoad radload(platform, line->driver(), options);
    serial::LineTrace* trace = line->trace();
    if (trace) {
        trace->setStepProvider([&radload] { return radload.engine().stepDescription(); });
    }
    // A logout, a kill or Ctrl-C in its terminal end the program the way a close does, with
    // a run under way stopped as its Cancel would stop it.
    platform::SignalWatcher stopSignals(platform::SignalWatcher::programStops());
    QObject::connect(&stopSignals, &platform::SignalWatcher::received, &app, [&](int signal) {
        static bool ending = false;
        if (ending) {
            return;
        }
        ending = true;
        const QString name = platform::SignalWatcher::name(signal);
        const loader::ProgrammingEngine& engine = radload.engine();
        if (trace && engine.isActive()) {
            trace->note("stop", programmer::signalStopNote(engine, name));
        }
        radload.endBySignal(QStringLiteral("%1 received").arg(name));
        QCoreApplication::exit(platform::SignalWatcher::exitStatus(signal));
    });
    radload.show();
    const int status = app.exec();
    if (trace) {
        trace->setStepProvider({});
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    platform::SignalWatcher::ignoreClosedPipes();
    const QStringList args = platform::programArguments(argc, argv);
    const programmer::CommandLine cmd = programmer::parseCommandLine(args);
    if (cmd.help) {
        platform::writeText(stdout, programmer::radloadUsage());
        return 0;
    }
    if (cmd.version) {
        // Also where the help file was found: the first thing to check on an installation.
        QCoreApplication core(argc, argv);
        const QString help = programmer::findHelpFile();
        platform::writeText(stdout, QStringLiteral("radload %1\nhelp file: %2\n")
                                        .arg(QStringLiteral(VORLIX_VERSION),
                                             help.isEmpty() ? QStringLiteral("not found")
                                                            : QDir::toNativeSeparators(help)));
        return 0;
    }
    if (!cmd.error.isEmpty()) {
        platform::writeText(
            stderr,
            QStringLiteral("radload: %1\n(radload --help lists the options)\n").arg(cmd.error));
        return programmer::BatchExit::kUsage;
    }
    // A name that is not valid text would reach the file functions changed and name another
    // file, or none: it is refused with its bytes shown, not reported as missing.
    if (const auto name = undecodedName(argc, argv, args, cmd.programFile)) {
        platform::writeText(stderr,
                            QStringLiteral("radload: Cannot open the object file %1: its name is "
                                           "not valid UTF-8 text, so it cannot be read; rename "
                                           "the file\n")
                                .arg(platform::escapedFileName(*name)));
        return programmer::BatchExit::kObjectFile;
    }
    if (const auto name = undecodedName(argc, argv, args, cmd.tracePath)) {
        platform::writeText(stderr,
                            QStringLiteral("radload: Cannot write the trace file %1: its name is "
                                           "not valid UTF-8 text; choose another name\n")
                                .arg(platform::escapedFileName(*name)));
        return programmer::BatchExit::kTraceFile;
    }
    // The record is no part of a run: a name that cannot be used is a wrong command line.
    if (const auto name = undecodedName(argc, argv, args, cmd.recordPath)) {
        platform::writeText(stderr,
                            QStringLiteral("radload: Cannot write the run record %1: its name is "
                                           "not valid UTF-8 text; choose another name\n")
                                .arg(platform::escapedFileName(*name)));
        return programmer::BatchExit::kUsage;
    }
    if (cmd.recordShow) {
        QCoreApplication core(argc, argv);
        const programmer::RunRecord record(
            programmer::runRecordPath(programmer::settingsFilePath(), cmd.recordPath));
        const programmer::RunRecord::Contents contents = record.read();
        if (!contents.problem.isEmpty()) {
            platform::writeText(stderr, QStringLiteral("radload: %1\n").arg(contents.problem));
        }
        if (contents.lines.empty()) {
            if (contents.problem.isEmpty()) {
                platform::writeText(stdout, QStringLiteral("No run is recorded in %1 yet.\n")
                                                .arg(QDir::toNativeSeparators(record.path())));
            }
            return contents.problem.isEmpty() ? 0 : 1;
        }
        platform::writeText(stdout, programmer::runRecordTable(contents.lines, *cmd.recordShow));
        return 0;
    }
    if (cmd.listPorts) {
        QCoreApplication core(argc, argv);
        const serial::PortDevices devices(programmer::settingsFilePath());
        platform::writeText(stdout,
                            programmer::portListing(devices, serial::SystemDeviceList().devices()));
        return 0;
    }
    if (cmd.batch()) {
        return cmd.ports.size() > 1 ? runBench(argc, argv, cmd) : runFromTerminal(argc, argv, cmd);
    }
    return runWindows(argc, argv, cmd);
}
