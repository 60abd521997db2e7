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
    // crash); nothing is written until the first driver call.
    LineTrace(CommDriver& inner, std::FILE* file, QString program);
    ~LineTrace() override;

    // Names the step that the program is at when a byte passes ("boot step 3", "page 300").
    void setStepProvider(StepProvider step) { m_step = std::move(step); }
    // Names the device behind a port name in the opening's entry, so a fault report says
    // which adapter the run used.
    void setDeviceLookup(DeviceLookup lookup) { m_lookup = std::move(lookup); }

    OpenResult openComm(const std::string& name, std::uint16_t rxQueueSize,
                        std::uint16_t txQueueSize) override;
    int setCommState(int id, const Dcb& dcb) override;
    int escapeCommFunction(int id, EscapeFunction function) override;
    int writeComm(int id, const std::uint8_t* data, int n) override;
    int readComm(int id, std::uint8_t* data, int n) override;
    std::uint16_t getCommError(int id) override;
    int flushComm(int id, Queue queue) override;
    int closeComm(int id) override;

    // A trace into the file at path, which it creates and owns; nullptr and the reason when
    // the file cannot be written.
    static std::unique_ptr<LineTrace> create(CommDriver& inner, const QString& path,
                                             QString program, QString* whyNot);

private:
    void event(const char* what, const QString& detail);
    void bytes(const char* dir, const std::uint8_t* data, int n);
    QString step() const;
    QString stamp() const;

    std::FILE* m_file;
    QString m_program;
    StepProvider m_step;
    DeviceLookup m_lookup;
    platform::TimeNs m_start = -1;
    bool m_headerDone = false;
    bool m_ownsFile = false;
};

// A program whose trace file cannot be written ends with this status before it opens a
// window or the port.
constexpr int kTraceFileExitStatus = 7;

// What both programs do with --trace FILE at start: a trace of program in front of driver,
// or nullptr after the reason has been printed to err as "<command>: <reason>".
std::unique_ptr<LineTrace> startTrace(CommDriver& driver, const QString& path,
                                      const QString& program, const char* command, std::FILE* err);

}  // namespace serial
