#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "serial/DeviceLookup.h"
#include "serial/ForwardingCommDriver.h"

namespace serial {

// A line trace for a service record or a fault report: every byte sent and received, with
// its time, its direction and the step of the exchange it belongs to, plus the line
// switches, discards, opening and closing. It stands between the port object and the real
// driver and changes nothing of what passes.
class LineTrace : public ForwardingCommDriver {
public:
    using StepProvider = std::function<QString()>;

    // The trace goes to file (kept open and flushed after each entry, so a trace survives a
    // crash); nothing is written until the first driver call. fileName names it in the report
    // of a failed write.
    LineTrace(CommDriver& inner, std::FILE* file, QString program, QString fileName = {});
    ~LineTrace() override;

    // The first write that fails (a full disk, a device gone) is reported at once, as one
    // line "<command>: <text>" on err, standard error unless set here. The run goes on, since
    // stopping in the middle of a page would do more harm than a lost trace, but the trace
    // ends there: a trace with a hole in it would mislead.
    void setFailureReport(std::FILE* err, QString command);
    // Whether a write of the trace has failed.
    bool writeFailed() const { return m_failed; }

    // Names the step that the program is at when a byte passes ("boot step 3", "page 300").
    void setStepProvider(StepProvider step) { m_step = std::move(step); }
    // A line of the program's own, such as why a run was stopped: "stop  SIGTERM at page 36".
    void note(const char* what, const QString& detail) { event(what, detail); }
    // Names the device behind a port name in the opening's entry, so a fault report says
    // which adapter the run used.
    void setDeviceLookup(DeviceLookup lookup) { m_lookup = std::move(lookup); }

    CommError openComm(const std::string& name, std::uint16_t rxQueueSize,
                       std::uint16_t txQueueSize, int& id) override;
    CommError setCommState(int id, const Dcb& dcb) override;
    CommError escapeCommFunction(int id, EscapeFunction function) override;
    CommError writeComm(int id, const std::uint8_t* data, int n) override;
    CommError readComm(int id, std::uint8_t* data, int n, int& taken) override;
    CommError flushComm(int id, Queue queue) override;
    CommError closeComm(int id) override;

    // A trace into the file at path, which it creates and owns; nullptr and the reason when
    // the file cannot be written. The path must be a regular file (made when missing) or a
    // terminal; anything else (a FIFO, a device, a directory) is refused before it is opened.
    static std::unique_ptr<LineTrace> create(CommDriver& inner, const QString& path,
                                             QString program, QString* whyNot);

private:
    void event(const char* what, const QString& detail);
    void bytes(const char* dir, const std::uint8_t* data, int n);
    // After writing an entry: true when it reached the file; reports the first failure.
    bool written(bool ok);
    QString step() const;
    QString stamp() const;

    std::FILE* m_file;
    QString m_program;
    QString m_fileName;
    std::FILE* m_err = stderr;
    QString m_command;
    StepProvider m_step;
    DeviceLookup m_lookup;
    platform::TimeNs m_start = -1;
    bool m_headerDone = false;
    bool m_ownsFile = false;
    bool m_failed = false;
};

// A program whose trace file cannot be written ends with this status before it opens a
// window or the port.
constexpr int kTraceFileExitStatus = 7;

// What both programs do with --trace FILE at start: a trace of program in front of driver,
// or nullptr after the reason has been printed to err as "<command>: <reason>".
std::unique_ptr<LineTrace> startTrace(CommDriver& driver, const QString& path,
                                      const QString& program, const char* command, std::FILE* err);

}  // namespace serial
