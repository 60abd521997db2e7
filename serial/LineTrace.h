#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>

#include "serial/ForwardingCommDriver.h"

namespace serial {

// A line trace for a service record or a fault report: every byte sent and received, with
// its time, its direction and the step of the exchange it belongs to, plus the line
// switches, discards, opening and closing. It stands between the port object and the real
// driver and changes nothing of what passes.
class TracingCommDriver : public ForwardingCommDriver {
public:
    using StepProvider = std::function<QString()>;

    // The trace goes to file (kept open and flushed after each entry, so a trace survives a
    // crash); nothing is written until the first driver call.
    TracingCommDriver(CommDriver& inner, std::FILE* file, QString program);
    ~TracingCommDriver() override;

    // Names the step that the program is at when a byte passes ("boot step 3", "page 300").
    void setStepProvider(StepProvider step) { m_step = std::move(step); }

    int OpenComm(const std::string& name, std::uint16_t rxQueueSize,
                 std::uint16_t txQueueSize) override;
    int SetCommState(int id, const Dcb& dcb) override;
    int EscapeCommFunction(int id, int function) override;
    int WriteComm(int id, const std::uint8_t* data, int n) override;
    int ReadComm(int id, std::uint8_t* data, int n) override;
    std::uint16_t GetCommError(int id) override;
    int FlushComm(int id, int queue) override;
    int CloseComm(int id) override;

    // A trace into the file at path, which it creates and owns; nullptr and the reason when
    // the file cannot be written.
    static std::unique_ptr<TracingCommDriver> Create(CommDriver& inner, const QString& path,
                                                     QString program, QString* whyNot);

private:
    void Event(const char* what, const QString& detail);
    void Bytes(const char* dir, const std::uint8_t* data, int n);
    QString Step() const;
    QString Stamp() const;

    std::FILE* m_file;
    QString m_program;
    StepProvider m_step;
    platform::TimeNs m_start = -1;
    bool m_headerDone = false;
    bool m_ownsFile = false;
};

}  // namespace serial
