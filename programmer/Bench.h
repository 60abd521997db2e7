#pragma once

#include <QObject>
#include <QString>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/Scheduler.h"
#include "programmer/OutputStream.h"
#include "serial/CommDriver.h"
#include "serial/LineTrace.h"
#include "serial/PortDevices.h"

namespace programmer {

class BatchRun;
class RunRecord;
class StreamDialogs;
struct CommandLine;

// Several radios programmed at once from one command, each on its own port, driver and
// engine in one process: a service shop's bench. Each radio's lines and progress are marked
// with its port (on a terminal one line for each radio, redrawn in place; otherwise a line for
// each as it passes a tenth), its messages too, and at the end a table says how each ended.
// One radio's fault never stops the others. The exit status is 0 when every radio is done,
// else the status of the first radio that failed, in the order they were given.
class Bench : public QObject {
    Q_OBJECT
public:
    Bench(platform::Scheduler& scheduler, std::FILE* out, std::FILE* err,
          QObject* parent = nullptr);
    ~Bench() override;

    // A radio on a driver of its own. label names it as the command line did ("COM2",
    // "/dev/ttyUSB0"); port is the port name its run opens on the driver; devices says what
    // that name opens, trace is its line trace, if any.
    void addRadio(const QString& label, const QString& port, serial::CommDriver& driver,
                  const serial::PortDevices* devices, serial::LineTrace* trace);
    // The run record that gets each radio's line as its run ends; none keeps no record.
    void setRecord(RunRecord* record) { m_record = record; }
    // Starts every radio's run with the file and options of cmd.
    void start(const CommandLine& cmd, const QString& iniFileName);
    // A signal stops every radio's run as Cancel would.
    void stopBySignal(int signal);

    bool isFinished() const { return m_finished; }
    int exitStatus() const { return m_exitStatus; }
    // The table printed at the end.
    QString table() const;

Q_SIGNALS:
    void finished(int exitStatus);

private:
    class RadioOutput;
    struct Radio;

    void radioLine(int index, const QString& text);
    void radioProgress(int index, const QString& text, int percent);
    void beforeMessage();
    // Draws the block on the terminal now or, when it was drawn a moment ago, once
    // kRedrawInterval has passed since.
    void redraw();
    void draw();
    void radioEnded(int index);
    void radioFinished();

    platform::Scheduler& m_scheduler;
    OutputStream m_out;
    std::FILE* m_err;
    RunRecord* m_record = nullptr;
    std::vector<std::unique_ptr<Radio>> m_radios;
    static constexpr platform::TimeNs kRedrawInterval = platform::ms(100);
    int m_blockLines = 0;  // lines of the redrawn block on the terminal now
    platform::TimeNs m_drawnAt = -1;
    platform::Scheduler::Handle m_drawCall = 0;  // the draw set for later
    bool m_finished = false;
    int m_exitStatus = 0;
};

}  // namespace programmer
