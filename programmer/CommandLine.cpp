#include "CommandLine.h"

#include "programmer/SystemWords.h"
#include "serial/DeviceNames.h"
#include "serial/PortDevices.h"

namespace programmer {

// %1 is the --port option, %2 the end of the exit statuses and %3 the --record option, in this
// system's words.

const char kRadloadUsage[] =
    "Usage: radload [--trace FILE] [--record FILE]\n"
    "       radload --program FILE [--port PORT ...] [--retain | --no-retain] [--trace FILE]\n"
    "               [--record FILE]\n"
    "       radload --list-ports\n"
    "       radload --record-show [N] [--record FILE]\n"
    "\n"
    "Programs a firmware image into a VORLIX radio on the service cable. Without --program\n"
    "it is the windowed program. With --program it programs one radio from the terminal,\n"
    "through the same steps, and ends: \"boot.obj\" is read from FILE's folder. With two or\n"
    "more --port it programs a radio on each at once (a bench), and ends with a table of how\n"
    "each ended.\n"
    "\n"
    "  --program FILE  the object file (Intel HEX) to program\n"
    "%1"
    "  --retain        leave the user's programming (0x1100 to 0x2CFF) in the radio\n"
    "  --no-retain     write those pages too (default: the settings file's choice, else on)\n"
    "  --trace FILE    write every byte sent and received, with its time, its direction and\n"
    "                  its step, to FILE; with two or more ports FILE holds %p, which each\n"
    "                  radio's trace replaces by its port (trace-%p.txt: trace-COM2.txt)\n"
    "%3"
    "  --record-show [N]\n"
    "                  print the run record's last N runs (default 20) as a table, then\n"
    "                  leave\n"
    "  --list-ports    list the serial devices found and what COM1 to COM4 open (and why),\n"
    "                  then leave\n"
    "  --help          show this text and leave\n"
    "  --version       show the version and leave\n"
    "\n"
    "Exit status of --program: 0 done; 2 the port cannot be opened; 3 the radio does not\n"
    "respond or fails the handshake; 4 boot.obj missing or broken; 5 the object file missing\n"
    "or broken; 6 the radio stopped answering (time-out); 7 the trace file cannot be written;\n"
    "%2"
    "A run record that cannot be written is said once on standard error and changes no exit\n"
    "status.\n";

QString radloadUsage() {
    return QString::fromUtf8(kRadloadUsage)
        .arg(QString::fromUtf8(SystemWords::portOption()),
             QString::fromUtf8(SystemWords::exitStatusEnd()),
             QString::fromUtf8(SystemWords::recordOption()));
}

namespace {

// The --port given before that names the same port as port, in whatever letters or form;
// empty for none.
QString givenBefore(const QStringList& ports, const QString& port) {
    for (const QString& earlier : ports) {
        if (sameGivenPort(earlier, port)) {
            return earlier;
        }
    }
    return {};
}

}  // namespace

CommandLine parseCommandLine(const QStringList& args) {
    CommandLine cmd;
    auto value = [&](int& i, const QString& option) -> QString {
        if (i + 1 >= args.size()) {
            cmd.error = QStringLiteral("%1 needs a value").arg(option);
            return {};
        }
        return args[++i];
    };
    for (int i = 0; i < args.size() && cmd.error.isEmpty(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            cmd.help = true;
        } else if (a == QLatin1String("--version")) {
            cmd.version = true;
        } else if (a == QLatin1String("--program")) {
            cmd.programFile = value(i, a);
        } else if (a == QLatin1String("--port")) {
            const QString given = value(i, a);
            const QString taken = givenPort(given);
            const QString port = taken.isEmpty() ? given : taken;
            if (cmd.error.isEmpty() && taken.isEmpty()) {
                cmd.error = QStringLiteral("--port takes COM1, COM2, COM3, COM4 or %1, not \"%2\"")
                                .arg(SystemWords::otherDevices(), port);
            }
            if (const QString earlier = givenBefore(cmd.ports, port);
                cmd.error.isEmpty() && !earlier.isEmpty()) {
                cmd.error = earlier == given
                                ? QStringLiteral("--port %1 is given twice").arg(port)
                                : QStringLiteral("--port %1 and --port %2 are one port")
                                      .arg(earlier, given);
            }
            cmd.port = port;
            cmd.ports << port;
        } else if (a == QLatin1String("--list-ports")) {
            cmd.listPorts = true;
        } else if (a == QLatin1String("--record")) {
            cmd.recordPath = value(i, a);
            if (cmd.error.isEmpty() && cmd.recordPath.isEmpty()) {
                cmd.error = QStringLiteral("--record needs a file name");
            }
        } else if (a == QLatin1String("--record-show")) {
            cmd.recordShow = kRecordShowLines;
            // The number is optional: only a word of digits after it is one.
            if (i + 1 < args.size() && !args[i + 1].isEmpty() && args[i + 1][0].isDigit()) {
                bool ok = false;
                const int n = args[++i].toInt(&ok);
                if (!ok || n < 1) {
                    cmd.error = QStringLiteral(
                                    "--record-show takes a number of runs from 1, not "
                                    "\"%1\"")
                                    .arg(args[i]);
                }
                cmd.recordShow = n;
            }
        } else if (a == QLatin1String("--retain")) {
            cmd.retain = true;
        } else if (a == QLatin1String("--no-retain")) {
            cmd.retain = false;
        } else if (a == QLatin1String("--trace")) {
            cmd.tracePath = value(i, a);
        } else {
            cmd.error = QStringLiteral("unknown argument \"%1\"").arg(a);
        }
    }
    if (cmd.error.isEmpty() && cmd.listPorts &&
        (cmd.batch() || cmd.port || cmd.retain || !cmd.tracePath.isEmpty() ||
         !cmd.recordPath.isEmpty() || cmd.recordShow)) {
        cmd.error = QStringLiteral("--list-ports goes alone");
    }
    if (cmd.error.isEmpty() && cmd.recordShow &&
        (cmd.batch() || cmd.port || cmd.retain || !cmd.tracePath.isEmpty())) {
        cmd.error = QStringLiteral("--record-show goes alone, or with --record FILE");
    }
    if (cmd.error.isEmpty() && !cmd.batch() && (cmd.port || cmd.retain)) {
        cmd.error = QStringLiteral("--port, --retain and --no-retain go with --program");
    }
    // Each radio of a bench keeps a trace of its own.
    if (cmd.error.isEmpty() && cmd.ports.size() > 1 && !cmd.tracePath.isEmpty() &&
        !cmd.tracePath.contains(QLatin1String("%p"))) {
        cmd.error = QStringLiteral(
            "with two or more --port, --trace takes a file name with %p, which each radio's "
            "trace replaces by its port (for example --trace trace-%p.txt)");
    }
    // Two device paths can make one trace name (/dev/a_b and /dev/a/b): the second trace
    // would overwrite the first.
    if (cmd.error.isEmpty() && cmd.ports.size() > 1 && !cmd.tracePath.isEmpty()) {
        for (int i = 0; i < cmd.ports.size() && cmd.error.isEmpty(); ++i) {
            for (int j = i + 1; j < cmd.ports.size(); ++j) {
                const QString file = tracePathFor(cmd.tracePath, cmd.ports[i]);
                if (file == tracePathFor(cmd.tracePath, cmd.ports[j])) {
                    cmd.error = QStringLiteral(
                                    "--port %1 and --port %2 would write one trace "
                                    "file, %3")
                                    .arg(cmd.ports[i], cmd.ports[j], file);
                    break;
                }
            }
        }
    }
    if (cmd.ports.size() > 1) {
        cmd.port.reset();
    }
    return cmd;
}

QString tracePathFor(const QString& pattern, const QString& port) {
    QString name = serial::DeviceNames::withoutNamespace(port);
    if (name.startsWith(QLatin1Char('/'))) {
        name.remove(0, 1);
    }
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    QString path = pattern;
    return path.replace(QLatin1String("%p"), name);
}

bool isDevicePath(const QString& port) {
    return serial::DeviceNames::isDevice(port);
}

QString givenPort(const QString& given) {
    for (const QString& name : serial::PortDevices::portNames()) {
        if (name.compare(given, serial::DeviceNames::portNameCase()) == 0) {
            return name;
        }
    }
    return isDevicePath(given) ? given : QString();
}

bool sameGivenPort(const QString& a, const QString& b) {
    const bool device = isDevicePath(a);
    return device == isDevicePath(b) &&
           (device ? serial::DeviceNames::sameName(a, b) : a == b);
}

}  // namespace programmer
