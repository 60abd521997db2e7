#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace programmer {

// The command line of RADLOAD. Without --program it is the windowed program.
struct CommandLine {
    QString programFile;          // --program FILE: programs one radio from the terminal
    std::optional<QString> port;  // --port COM1..COM4
    std::optional<bool> retain;   // --retain / --no-retain
    QString tracePath;            // --trace FILE
    bool help = false;
    bool version = false;
    QString error;  // what is wrong with the command line, if anything

    bool batch() const { return !programFile.isEmpty(); }
};

CommandLine parseCommandLine(const QStringList& args);
// What --help prints.
extern const char kRadloadUsage[];

}  // namespace programmer
