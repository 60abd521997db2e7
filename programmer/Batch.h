#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "serial/CommDriver.h"
#include "serial/LineTrace.h"

namespace programmer {

// Exit statuses of a batch run: a service shop's script tells from them what went wrong.
enum BatchExit : int {
    kExitDone = 0,        // the run ended with "done": every page written and acknowledged
    kExitOther = 1,       // anything else: no memory, an unforeseen error
    kExitUsage = 64,      // the command line is wrong
    kExitPort = 2,        // the port cannot be opened
    kExitRadio = 3,       // the radio does not respond or fails the handshake
    kExitBootFile = 4,    // "boot.obj" is missing or broken
    kExitObjectFile = 5,  // the object file is missing, unreadable or broken
    kExitTimeout = 6,     // the radio stopped answering during the run
    kExitTrace = 7,       // the trace file cannot be written
};

// The command line of RADLOAD. Without --program it is the interactive program.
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

CommandLine ParseCommandLine(const QStringList& args);
extern const char kRadloadUsage[];

// Message boxes of a batch run: each is printed to the error stream and taken as confirmed.
// The texts are kept so that the run's end can say what went wrong.
class StreamDialogs : public platform::Dialogs {
public:
    StreamDialogs(QString title, std::FILE* err) : m_title(std::move(title)), m_err(err) {}
    void errorBox(const QString& text) override;
    void showMessage(const QString& text) override;
    void reportError(const QString& text) override;
    // A batch run asks no one: the answer is No.
    bool confirm(const QString& text) override;

    const QStringList& texts() const { return m_texts; }

private:
    void Print(const char* kind, const QString& text);

    QString m_title;
    std::FILE* m_err;
    QStringList m_texts;
};

// Programs one radio: the program's own windows and code paths, run without showing them on
// a screen. Progress goes to out, every message to the dialogs' stream. The settings file is
// read for the port and the retain option (the command line overrides them) and never
// written. Returns a BatchExit status.
// tracer, when given, is the driver's trace (driver passes through it); it is told the step.
int RunBatch(const CommandLine& cmd, const platform::Platform& p, StreamDialogs& dialogs,
             serial::CommDriver& driver, std::FILE* out, const QString& iniFileName,
             serial::TracingCommDriver* tracer = nullptr);

class TRadComForm;
// The step of the exchange the radio window is at, as the line trace names it: "boot step 3
// (boot code)", "page 300, step 1 (header acknowledge, data)".
QString TraceStep(const TRadComForm& w);

}  // namespace programmer
