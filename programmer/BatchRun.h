#pragma once

#include <QObject>
#include <QString>
#include <cstdio>
#include <memory>
#include <optional>

#include "loader/ProgrammingEngine.h"
#include "loader/RunEnd.h"
#include "loader/RunSettings.h"
#include "platform/Scheduler.h"
#include "programmer/RunOutput.h"
#include "serial/CommDriver.h"
#include "serial/LineTrace.h"
#include "serial/PortDevices.h"
#include "serial/SerialPort.h"

namespace programmer {

struct CommandLine;
class RunRecord;

// Exit statuses of a run from the terminal: a service shop's script tells from them what
// went wrong.
struct BatchExit {
    static constexpr int kDone = 0;        // every page written and acknowledged
    static constexpr int kOther = 1;       // anything else: no memory, an unforeseen error
    static constexpr int kPort = 2;        // the port cannot be opened
    static constexpr int kRadio = 3;       // the radio does not respond or fails the handshake
    static constexpr int kBootFile = 4;    // "boot.obj" is missing or broken
    static constexpr int kObjectFile = 5;  // the object file is missing, unreadable or broken
    static constexpr int kTimeout = 6;     // the radio stopped answering during the run
    static constexpr int kTraceFile = serial::kTraceFileExitStatus;  // 7: no trace file
    static constexpr int kUsage = 64;                                // the command line is wrong
};

// The exit status of a run that ended so: it depends on the outcome alone, never on the
// wording of a message.
int exitStatus(loader::RunOutcome outcome);

// The line trace's note for a signal that ends a session: where the run was, and whether
// the signal cancelled it or found it already stopped.
QString signalStopNote(const loader::ProgrammingEngine& engine, const QString& signalName);

// Programs one radio from the terminal: the second view of the programming engine, beside
// the programming window. It gives the engine's status lines and a progress line to its
// output, every message to its dialogs, confirms "Ready for Programming" by itself and, where
// a run stops and waits for the user, closes it as Cancel would. The settings file is read
// for the port and the retain option (the command line overrides them), never written.
class BatchRun : public QObject {
    Q_OBJECT
public:
    // The run on the stream out (lines, and the progress as StreamOutput shows it).
    BatchRun(platform::Scheduler& scheduler, serial::CommDriver& driver, platform::Dialogs& dialogs,
             std::FILE* out, QObject* parent = nullptr);
    BatchRun(platform::Scheduler& scheduler, serial::CommDriver& driver, platform::Dialogs& dialogs,
             RunOutput& output, QObject* parent = nullptr);
    ~BatchRun() override;

    // Checks the object file, reads the settings, moves to the file's folder and starts the
    // session. False when the run ended before anything reached the port; exitStatus() then
    // says why. trace, when given, is told the step of every byte that passes.
    bool start(const CommandLine& cmd, const QString& iniFileName,
               serial::LineTrace* trace = nullptr);

    // A signal that ends the program from outside (Ctrl-C, SIGTERM, SIGHUP): the run stops
    // as Cancel would stop it (radio off, port closed, the trace told why), its last line
    // names the signal and where the run was, and it ends with 128 + the signal's number.
    // A run whose end waits for the record ends so once the record has its line.
    void stopBySignal(int signal);
    // Cancel, as the programming window's: the run stops wherever it is (the radio off, the
    // port closed), for the reason given. A run that has stopped by itself keeps its own end.
    void cancel(const QString& reason = QStringLiteral("Cancelled"));
    // What the port names open, so the run says which device it uses; none leaves the
    // port named alone.
    void setPortDevices(const serial::PortDevices* devices) { m_devices = devices; }
    // The run record that gets the run's line when a run that touched the radio ends, before
    // its last line, which waits for it; none keeps no record.
    void setRecord(RunRecord* record) { m_record = record; }

    // Whether its radio's session is open: from the start until the radio is off and the port
    // closed. The run's end may then still wait for its line in the record.
    bool isRunning() const { return m_engine.isActive(); }
    // Whether the run's end has been told.
    bool isFinished() const { return m_finished; }
    int exitStatus() const { return m_exitStatus; }
    // How the run ended, once it has: the engine's end, or what stopped it before the engine
    // started (a missing or damaged file).
    const std::optional<loader::RunEnd>& end() const { return m_end; }
    // The device the run's port opens, as the first line names it; empty when unknown.
    const QString& device() const { return m_device; }
    const loader::ProgrammingEngine& engine() const { return m_engine; }

Q_SIGNALS:
    // How the run ended is known (end()): the radio is off and the port closed, or the run
    // was refused before it touched the radio. Its last line may still wait for the record.
    void ended();
    // The session is closed (radio off, port closed); the run's exit status.
    void finished(int exitStatus);
    // The run record could not be written: what to tell the user, after any progress line
    // has made way for it.
    void recordProblem(const QString& text);

private:
    void message(const QString& text);
    void showStatus(const QString& text);
    void showProgress(int page);
    // Milliseconds the pages from page on will still take, from what those before it took:
    // a page that is not marked costs one step, a marked one about 17.
    qint64 remainingMs(int page, qint64 elapsedMs) const;
    void finish(const loader::RunEnd& end);
    // Tells how the run ended, after what the record gave to say of it (problem).
    void tellEnd(const QString& problem);
    // Ends the run before the engine started, with what it says of it and the status of its
    // outcome.
    void refuse(loader::RunOutcome outcome, const QString& why);
    void end(int status);

    platform::Scheduler& m_scheduler;
    platform::Dialogs& m_dialogs;
    std::unique_ptr<RunOutput> m_ownOutput;
    RunOutput& m_output;
    serial::SerialPort m_port;
    loader::FixedRunSettings m_settings;
    loader::ProgrammingEngine m_engine;
    serial::LineTrace* m_trace = nullptr;
    const serial::PortDevices* m_devices = nullptr;
    RunRecord* m_record = nullptr;
    QString m_chosenFile;  // the object file's absolute name

    QString m_status;
    QString m_device;
    QString m_portShown;  // the port as the run's last line names it: a device given for it
    std::optional<loader::RunEnd> m_end;
    platform::TimeNs m_writingSince = -1;  // when the pages began, on the scheduler's clock
    int m_lastPage = -1;
    bool m_finished = false;
    int m_exitStatus = BatchExit::kOther;
    bool m_stopped = false;  // the run stopped: what it says now is no progress
    int m_signal = 0;
    platform::Scheduler::Handle m_pending = 0;
};

}  // namespace programmer
