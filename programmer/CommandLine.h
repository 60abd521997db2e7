#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace programmer {

// The command line of RADLOAD. Without --program it is the windowed program.
struct CommandLine {
    QString programFile;          // --program FILE: programs one radio from the terminal
    std::optional<QString> port;  // --port COM1..COM4 or a device path: the one port
    QStringList ports;            // every --port given, in order: two or more make a bench
    std::optional<bool> retain;   // --retain / --no-retain
    QString tracePath;            // --trace FILE; with two or more ports a pattern with %p
    bool help = false;
    bool version = false;
    bool listPorts = false;         // --list-ports: the devices and what COM1 to COM4 open
    QString recordPath;             // --record FILE: the run record in place of the usual one
    std::optional<int> recordShow;  // --record-show [N]: the record's last N lines
    QString error;                  // what is wrong with the command line, if anything

    bool batch() const { return !programFile.isEmpty(); }
};

// The lines --record-show prints when no number follows it.
constexpr int kRecordShowLines = 20;

CommandLine parseCommandLine(const QStringList& args);
// The trace file of one radio of a bench: %p in the pattern replaced by the port as a file
// name can hold it ("COM2", "dev_ttyUSB0").
QString tracePathFor(const QString& pattern, const QString& port);
// Whether --port names a device rather than a port name: an absolute path (on Windows also
// a device name such as COM7).
bool isDevicePath(const QString& port);
// The port that a name given for one is, as --port and the bench window's Add Port take it:
// COM1 to COM4 in the letters of the port name, as the system compares the names a user types
// ("com1" is COM1 on Windows); a device as it is given; empty for a name that is neither.
QString givenPort(const QString& given);
// Whether two ports that givenPort() made are one port: the same port name, or one device
// named in other letters or forms as the system reads names (on Windows COM7, com7 and
// \\.\COM7). A port name and a device are never one: the settings may give the port any
// device.
bool sameGivenPort(const QString& a, const QString& b);
// What --help prints.
QString radloadUsage();

}  // namespace programmer
