#include "BatchRun.h"

#include <QDir>
#include <QFileInfo>

#include "platform/Dialogs.h"
#include "platform/RegularFile.h"
#include "platform/SignalWatcher.h"
#include "programmer/CommandLine.h"
#include "programmer/RunRecord.h"
#include "programmer/SettingsFile.h"

namespace programmer {

using loader::ProgrammingEngine;
using loader::RunOutcome;

namespace {

QString clock(qint64 ms) {
    return loader::minutesAndSeconds(platform::ms(ms));
}

}  // namespace

int exitStatus(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Done:
            return BatchExit::kDone;
        case RunOutcome::Port:
            return BatchExit::kPort;
        case RunOutcome::NoResponse:
            return BatchExit::kRadio;
        case RunOutcome::BootFile:
            return BatchExit::kBootFile;
        case RunOutcome::ObjectFile:
            return BatchExit::kObjectFile;
        case RunOutcome::Timeout:
            return BatchExit::kTimeout;
        case RunOutcome::Cancelled:
        case RunOutcome::Other:
            break;
    }
    return BatchExit::kOther;
}

BatchRun::BatchRun(platform::Scheduler& scheduler, serial::CommDriver& driver,
                   platform::Dialogs& dialogs, std::FILE* out, QObject* parent)
    : BatchRun(scheduler, driver, dialogs, *new StreamOutput(out), parent) {
    m_ownOutput.reset(&m_output);
}

BatchRun::BatchRun(platform::Scheduler& scheduler, serial::CommDriver& driver,
                   platform::Dialogs& dialogs, RunOutput& output, QObject* parent)
    : QObject(parent),
      m_scheduler(scheduler),
      m_dialogs(dialogs),
      m_output(output),
      m_port(driver),
      m_engine(scheduler, m_port, m_settings) {
    connect(&m_engine, &ProgrammingEngine::statusChanged, this, &BatchRun::showStatus);
    connect(&m_engine, &ProgrammingEngine::message, this,
            [this](ProgrammingEngine::MessageKind kind, const QString& text) {
                m_output.beforeMessage();
                ProgrammingEngine::showOn(m_dialogs, kind, text);
            });
    connect(&m_engine, &ProgrammingEngine::progressChanged, this, &BatchRun::showProgress);
    // "Ready for Programming" is confirmed, and a stop answered with Cancel, once the step
    // that brought it has returned, as a technician at the window would.
    connect(&m_engine, &ProgrammingEngine::readyForProgramming, this, [this] {
        m_writingSince = m_scheduler.now();
        m_output.line(QStringLiteral("programming, confirmed"));
        m_pending = m_scheduler.schedule(0, [this] {
            m_pending = 0;
            m_engine.confirm();
        });
    });
    connect(&m_engine, &ProgrammingEngine::stopped, this, [this] {
        m_stopped = true;
        m_pending = m_scheduler.schedule(0, [this] {
            m_pending = 0;
            m_engine.close();
        });
    });
    connect(&m_engine, &ProgrammingEngine::closeRequested, this, [this] { m_engine.close(); });
    connect(&m_engine, &ProgrammingEngine::finished, this, &BatchRun::finish);
}

BatchRun::~BatchRun() {
    // The engine, destroyed after the members declared behind it, still switches a radio off
    // that is on; what it reports of that must not reach this half-destroyed view.
    QObject::disconnect(&m_engine, nullptr, this, nullptr);
    if (m_pending) {
        m_scheduler.cancel(m_pending);
    }
    if (m_trace) {
        m_trace->setStepProvider({});
    }
}

bool BatchRun::start(const CommandLine& cmd, const QString& iniFileName, serial::LineTrace* trace) {
    const QFileInfo file(cmd.programFile);
    // Opened once here, without waiting, so that a FIFO or a device in its place ends the run
    // before the radio is switched on.
    const platform::RegularFile opened = platform::RegularFile::openForReading(cmd.programFile);
    if (!opened.isOpen()) {
        const QString shown = QDir::toNativeSeparators(file.absoluteFilePath());
        const QString why =
            opened.kind() == platform::RegularFile::Kind::Missing
                ? QStringLiteral("The object file %1 does not exist").arg(shown)
                : QStringLiteral("Cannot open the object file %1: %2").arg(shown, opened.reason());
        m_output.beforeMessage();
        m_dialogs.errorBox(why);
        refuse(RunOutcome::ObjectFile, why);
        return false;
    }

    // The port and the retain option as the windows would start with them; the command line
    // replaces them.
    const StoredSettings stored = SettingsFile(iniFileName).load(false);
    m_settings.port = cmd.port.value_or(stored.portName);
    m_settings.retain = cmd.retain.value_or(stored.retain);

    const QString chosen = file.absoluteFilePath();
    m_chosenFile = chosen;
    QString through = m_settings.port;
    m_portShown = m_settings.port;
    if (const auto device = m_devices ? m_devices->find(through) : std::nullopt) {
        m_device = device->device;
        // A device the command line named for the run is what the user knows it by.
        m_portShown = serial::PortDevices::shownName(*device);
        through = device->source == serial::DeviceSource::CommandLine
                      ? device->device
                      : QStringLiteral("%1 (%2, %3)")
                            .arg(through, device->device, serial::PortDevices::describe(*device));
    }
    m_output.line(
        QStringLiteral("programming %1 through %2%3")
            .arg(loader::printableName(QDir::toNativeSeparators(chosen)),
                 loader::printableName(through),
                 m_settings.retain ? QStringLiteral(", user programming retained") : QString()));

    // The run reads the file and "boot.obj" from the file's folder.
    const QString folder = file.absolutePath();
    if (!platform::RegularFile::canEnterFolder(folder)) {
        const QString why = QStringLiteral("The folder %1 cannot be opened, so %2 was not chosen.")
                                .arg(QDir::toNativeSeparators(folder), file.fileName());
        m_output.beforeMessage();
        m_dialogs.errorBox(why);
        refuse(RunOutcome::ObjectFile, why);
        return false;
    }
    m_settings.file = file.fileName();
    m_settings.folder = folder;

    // A damaged file is refused before the radio is switched on, with what the page write
    // would say of it.
    if (const auto problem =
            ProgrammingEngine::checkObjectFile(m_settings.folder, m_settings.file)) {
        m_output.beforeMessage();
        ProgrammingEngine::showOn(m_dialogs, problem->kind, problem->text);
        refuse(problem->outcome, problem->text);
        return false;
    }

    m_trace = trace;
    if (m_trace) {
        m_trace->setStepProvider([this] { return m_engine.stepDescription(); });
    }
    m_engine.start();
    return true;
}

void BatchRun::message(const QString& text) {
    m_output.beforeMessage();
    m_dialogs.showMessage(text);
}

void BatchRun::refuse(RunOutcome outcome, const QString& why) {
    loader::RunEnd refused;
    refused.outcome = outcome;
    refused.message = why;
    refused.port = m_portShown.isEmpty() ? m_settings.port : m_portShown;
    m_end = refused;
    Q_EMIT ended();
    message(refused.summary());
    end(programmer::exitStatus(outcome));
}

void BatchRun::showStatus(const QString& text) {
    if (text == m_status) {
        return;
    }
    m_status = text;
    if (text.isEmpty()) {
        return;
    }
    // What a stopped run says is why it stopped: a message, like every message.
    if (m_stopped) {
        message(text);
    } else {
        m_output.line(text);
    }
}

QString signalStopNote(const loader::ProgrammingEngine& engine, const QString& signalName) {
    const QString where = engine.pagesBegun()
                              ? QStringLiteral("at page %1").arg(engine.currentPage())
                              : QStringLiteral("before programming");
    if (engine.end()) {
        return QStringLiteral("%1 received after the run stopped %2 (%3): the radio switched off")
            .arg(signalName, where, engine.end()->message);
    }
    return QStringLiteral("%1 received %2: the run is cancelled, the radio switched off")
        .arg(signalName, where);
}

void BatchRun::stopBySignal(int signal) {
    if (m_finished || m_signal != 0) {
        return;
    }
    m_signal = signal;
    // The radio is off already and the run's end waits for its line in the record: the end
    // follows with the signal's status once the record has it.
    if (m_end) {
        return;
    }
    const QString name = platform::SignalWatcher::name(signal);
    if (!m_engine.isActive()) {
        end(platform::SignalWatcher::exitStatus(signal));
        return;
    }
    if (m_trace) {
        m_trace->note("stop", signalStopNote(m_engine, name));
    }
    m_engine.cancel(QStringLiteral("%1 received").arg(name));
}

void BatchRun::cancel(const QString& reason) {
    if (!m_finished && m_engine.isActive()) {
        m_engine.cancel(reason);
    }
}

void BatchRun::showProgress(int page) {
    // The boot code's progress needs no line of its own: the status line says enough.
    if (!m_engine.isWriting() || page == m_lastPage) {
        return;
    }
    m_lastPage = page;
    const int max = image::kPageCount - 1;
    const int percent = page * 100 / max;
    const qint64 elapsed = (m_scheduler.now() - m_writingSince) / platform::kNsPerMs;
    const QString text = QStringLiteral("page %1/%2  %3%  elapsed %4  remaining %5")
                             .arg(page, 3)
                             .arg(max)
                             .arg(percent, 3)
                             .arg(clock(elapsed), clock(remainingMs(page, elapsed)));
    m_output.progress(text, percent);
}

qint64 BatchRun::remainingMs(int page, qint64 elapsedMs) const {
    // A marked page: its header and the acknowledges, each a step, and the 129 bytes of its
    // data, about 13 steps on the line.
    constexpr qint64 kMarkedPageSteps = 17;
    const image::PageMap& map = m_engine.pageMap();
    qint64 done = 0;
    qint64 left = 1;  // the step that ends the run
    for (int p = 0; p < image::kPageCount; ++p) {
        (p < page ? done : left) += map[p] ? kMarkedPageSteps : 1;
    }
    // The pace so far, once there is one to go by; else the steps' own interval.
    return done > 0 && elapsedMs > 0 ? elapsedMs * left / done : left * loader::kStepIntervalMs;
}

void BatchRun::finish(const loader::RunEnd& runEnd) {
    if (m_trace) {
        m_trace->setStepProvider({});
    }
    m_end = runEnd;
    m_end->port = m_portShown;
    Q_EMIT ended();
    if (!m_record) {
        tellEnd(QString());
        return;
    }
    // The end is told once the line is in the record, so that a run said to be done is in
    // it; the other radios of a bench go on meanwhile.
    RunFacts facts;
    facts.objectFile = m_chosenFile;
    facts.bootFile = QDir(m_settings.folder).filePath(QStringLiteral("boot.obj"));
    facts.retain = m_settings.retain;
    facts.device = m_device;
    m_record->append(*m_end, facts, this, [this](const QString& problem) { tellEnd(problem); });
}

void BatchRun::tellEnd(const QString& problem) {
    // Said on a line of its own, not into the progress line.
    if (!problem.isEmpty()) {
        m_output.beforeMessage();
        Q_EMIT recordProblem(problem);
    }
    // The last line says how the run ended: on the output when it was done, else as a
    // message.
    if (m_end->outcome == RunOutcome::Done) {
        m_output.line(m_end->summary());
    } else {
        message(m_end->summary());
    }
    const int status = m_signal != 0 ? platform::SignalWatcher::exitStatus(m_signal)
                                     : programmer::exitStatus(m_end->outcome);
    // A run that was done but whose trace could not be written has lost the service record.
    const bool traceLost = m_trace && m_trace->writeFailed();
    end(status == BatchExit::kDone && traceLost ? BatchExit::kTraceFile : status);
}

void BatchRun::end(int status) {
    m_exitStatus = status;
    m_finished = true;
    Q_EMIT finished(status);
}

}  // namespace programmer
