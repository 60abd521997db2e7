#pragma once

// A built program as the whole-program tests run it: a child process with its arguments, its
// environment and its working folder, its standard input fed and closed, waited for with a
// deadline. A program that is missing or does not start fails the test; one still running at
// its deadline is killed and fails the test, named with its arguments, so a hung run can
// never read as a good one. Its exit status and both outputs come back together. A failure
// names the line of the test that made the call (see CallSite).
#include <signal.h>
#include <unistd.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <optional>

#include "tests/CallSite.h"

namespace testing {

// How long a program may run when the test gives it no deadline of its own: a whole image
// under the sanitizers on a busy machine takes a fraction of it.
constexpr int kProgramDeadlineMs = 120'000;
// How long a program may take to start, to print its first line, or to end once told to.
constexpr int kStartDeadlineMs = 15'000;

// How a program ended and what it wrote.
struct ProgramResult {
    static constexpr int kNotStarted = -1;
    static constexpr int kCrashed = -2;  // a signal ended it
    static constexpr int kKilled = -3;   // still running at its deadline: killed

    int exitCode = kNotStarted;  // its exit status, or one of the values above
    int signal = 0;              // the signal that ended it, for kCrashed
    QString out;                 // its standard output, or what the reader given it wrote
    QString err;

    // How it ended, and both outputs: for the message of a failed check.
    QString describe() const {
        QString how;
        switch (exitCode) {
            case kNotStarted:
                how = QStringLiteral("it did not run");
                break;
            case kCrashed:
                how = QStringLiteral("ended by signal %1").arg(signal);
                break;
            case kKilled:
                how = QStringLiteral("killed at its deadline");
                break;
            default:
                how = QStringLiteral("status %1").arg(exitCode);
        }
        return QStringLiteral("%1\n-- stdout:\n%2-- stderr:\n%3").arg(how, out, err);
    }
};

class ProgramRun {
public:
    // Which outputs a reader gets, or which have lost theirs.
    enum class Outputs { Standard, StandardAndErrors };

    explicit ProgramRun(QString program, QStringList args = {})
        : m_program(std::move(program)),
          m_args(std::move(args)),
          m_env(QProcessEnvironment::systemEnvironment()) {}
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    // A program still running here was never waited for: it is killed, and a test that has
    // not failed yet fails for it, at the line that started it.
    ~ProgramRun() {
        for (QProcess* p : {&m_process, m_reader.get()}) {
            if (p && p->state() != QProcess::NotRunning) {
                if (!QTest::currentTestFailed()) {
                    fail(QStringLiteral("still running when its test ended"), m_startedAt);
                }
                p->kill();
                if (!p->waitForFinished(kStartDeadlineMs)) {
                    qWarning("%s: did not end when killed", qPrintable(commandLine()));
                }
            }
        }
    }

    void setArguments(const QStringList& args) { m_args = args; }
    // The test's own environment, with name set to value.
    ProgramRun& set(const QString& name, const QString& value) {
        m_env.insert(name, value);
        return *this;
    }
    ProgramRun& unset(const QString& name) {
        m_env.remove(name);
        return *this;
    }
    ProgramRun& inFolder(const QString& folder) {
        m_process.setWorkingDirectory(folder);
        return *this;
    }
    // What the program reads on its standard input, which then ends. Without it, standard
    // input stays open and empty until closeInput().
    ProgramRun& input(const QByteArray& bytes) {
        m_input = bytes;
        m_closeInput = true;
        return *this;
    }
    // The outputs go to reader (for instance `head -1`) in place of the test, as in a shell's
    // pipe: the result's output is what the reader wrote.
    ProgramRun& readBy(const QString& reader, const QStringList& args, Outputs outputs) {
        m_reader = std::make_unique<QProcess>();
        m_readerProgram = reader;
        m_readerArgs = args;
        m_piped = outputs;
        return *this;
    }
    // The outputs go to a pipe whose reader has gone before the program starts: every write
    // there fails, with SIGPIPE unless the program ignores it.
    ProgramRun& readerGone(Outputs outputs) {
        m_gone = outputs;
        return *this;
    }

    // Starts it; false, with the test failed, when it is missing or does not start.
    bool start(CallSite at = CallSite::here()) {
        m_startedAt = at;
        if (m_program.contains(QLatin1Char('/')) && !QFileInfo(m_program).isExecutable()) {
            fail(QStringLiteral("no such program: it is not built"), at);
            return false;
        }
        m_process.setProcessEnvironment(m_env);
        m_process.setProcessChannelMode(m_piped == Outputs::StandardAndErrors
                                            ? QProcess::MergedChannels
                                            : QProcess::SeparateChannels);
        const bool bothGone = m_gone == Outputs::StandardAndErrors;
        const bool outputGone = m_gone.has_value();
        // A reader gone is the program's own to cope with, and so is every signal: none is
        // left ignored by whatever started the tests.
        m_process.setChildProcessModifier([outputGone, bothGone] {
            ::signal(SIGPIPE, SIG_DFL);
            int fds[2];
            if (outputGone && ::pipe(fds) == 0) {
                ::close(fds[0]);
                ::dup2(fds[1], STDOUT_FILENO);
                if (bothGone) {
                    ::dup2(fds[1], STDERR_FILENO);
                }
                ::close(fds[1]);
            }
        });
        if (m_reader) {
            m_process.setStandardOutputProcess(m_reader.get());
        }
        m_process.start(m_program, m_args);
        if (m_reader) {
            m_reader->start(m_readerProgram, m_readerArgs);
        }
        if (!m_process.waitForStarted(kStartDeadlineMs) ||
            (m_reader && !m_reader->waitForStarted(kStartDeadlineMs))) {
            fail(QStringLiteral("did not start: ") + m_process.errorString(), at);
            return false;
        }
        m_started = true;
        if (!m_input.isEmpty()) {
            m_process.write(m_input);
        }
        if (m_closeInput) {
            m_process.closeWriteChannel();
        }
        return true;
    }
    // start() and finish().
    ProgramResult run(int deadlineMs = kProgramDeadlineMs, CallSite at = CallSite::here()) {
        if (start(at)) {
            finish(deadlineMs, at);
        }
        return m_result;
    }

    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    void sendSignal(int signal) {
        if (isRunning()) {
            ::kill(static_cast<pid_t>(m_process.processId()), signal);
        }
    }
    void terminate() { sendSignal(SIGTERM); }
    // Ends its standard input.
    void closeInput() { m_process.closeWriteChannel(); }

    // Waits until its standard output holds text; false, with the test failed, when the
    // program ends first or the deadline passes.
    bool waitForOutput(const QString& text, int deadlineMs = kProgramDeadlineMs,
                       CallSite at = CallSite::here()) {
        return waitFor(m_out, QProcess::StandardOutput, text, deadlineMs, at);
    }
    bool waitForErrorOutput(const QString& text, int deadlineMs = kProgramDeadlineMs,
                            CallSite at = CallSite::here()) {
        return waitFor(m_err, QProcess::StandardError, text, deadlineMs, at);
    }
    // The first line of its standard output, waiting for it; empty, with the test failed,
    // when none came.
    QString firstLine(int deadlineMs = kStartDeadlineMs, CallSite at = CallSite::here()) {
        if (!waitForOutput(QStringLiteral("\n"), deadlineMs, at)) {
            return {};
        }
        return QString::fromLocal8Bit(m_out.left(m_out.indexOf('\n')));
    }
    // What it wrote so far.
    QString output() {
        collect();
        return QString::fromLocal8Bit(m_out);
    }
    QString errorOutput() {
        collect();
        return QString::fromLocal8Bit(m_err);
    }

    // Waits for its end, and for its reader's; one still running at the deadline is killed
    // and fails the test.
    ProgramResult finish(int deadlineMs = kProgramDeadlineMs, CallSite at = CallSite::here()) {
        if (!m_started) {
            return m_result;
        }
        const QDeadlineTimer deadline(deadlineMs);
        const bool ended = waitForEnd(m_process, deadline);
        const bool readerEnded = !m_reader || waitForEnd(*m_reader, deadline);
        if (!ended || !readerEnded) {
            for (QProcess* p : {&m_process, m_reader.get()}) {
                if (p && p->state() != QProcess::NotRunning) {
                    p->kill();
                    if (!p->waitForFinished(kStartDeadlineMs)) {
                        qWarning("%s: did not end when killed", qPrintable(commandLine()));
                    }
                }
            }
            fail(QStringLiteral("still running after %1 ms: killed").arg(deadlineMs), at);
        }
        collect();
        if (!ended) {
            m_result.exitCode = ProgramResult::kKilled;
        } else if (m_process.exitStatus() == QProcess::CrashExit) {
            m_result.exitCode = ProgramResult::kCrashed;
            m_result.signal = m_process.exitCode();
        } else {
            m_result.exitCode = m_process.exitCode();
        }
        m_result.out = QString::fromLocal8Bit(m_out);
        m_result.err = QString::fromLocal8Bit(m_err);
        m_started = false;
        return m_result;
    }
    const ProgramResult& result() const { return m_result; }

    // The program and its arguments, as a failure names them.
    QString commandLine() const {
        QStringList words{m_program};
        for (const QString& a : m_args) {
            words << (a.isEmpty() || a.contains(QLatin1Char(' '))
                          ? QLatin1Char('\'') + a + QLatin1Char('\'')
                          : a);
        }
        return words.join(QLatin1Char(' '));
    }

private:
    // Whether the process has ended by the deadline: waitForFinished() alone says no for one
    // that had already ended.
    static bool waitForEnd(QProcess& process, const QDeadlineTimer& deadline) {
        return process.state() == QProcess::NotRunning ||
               process.waitForFinished(remaining(deadline)) ||
               process.state() == QProcess::NotRunning;
    }
    static int remaining(const QDeadlineTimer& deadline) {
        return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
    }
    void fail(const QString& what, CallSite at) const {
        QTest::qFail(qPrintable(commandLine() + QStringLiteral(": ") + what), at.file, at.line);
    }
    void collect() {
        QProcess& out = m_reader ? *m_reader : m_process;
        m_out += out.readAllStandardOutput();
        if (m_piped != Outputs::StandardAndErrors) {
            m_err += m_process.readAllStandardError();
        }
    }
    bool waitFor(const QByteArray& got, QProcess::ProcessChannel channel, const QString& text,
                 int deadlineMs, CallSite at) {
        const QByteArray wanted = text.toLocal8Bit();
        const QDeadlineTimer deadline(deadlineMs);
        QProcess& from = channel == QProcess::StandardOutput && m_reader ? *m_reader : m_process;
        for (;;) {
            collect();
            if (got.contains(wanted)) {
                return true;
            }
            if (from.state() == QProcess::NotRunning) {
                fail(QStringLiteral("ended before it wrote \"%1\"").arg(text), at);
                return false;
            }
            if (deadline.hasExpired()) {
                fail(QStringLiteral("had not written \"%1\" after %2 ms").arg(text).arg(deadlineMs),
                     at);
                return false;
            }
            from.waitForReadyRead(std::min(100, remaining(deadline)));
        }
    }

    QString m_program;
    QStringList m_args;
    QProcessEnvironment m_env;
    QByteArray m_input;
    bool m_closeInput = false;
    std::unique_ptr<QProcess> m_reader;
    QString m_readerProgram;
    QStringList m_readerArgs;
    std::optional<Outputs> m_piped;
    std::optional<Outputs> m_gone;
    QProcess m_process;
    bool m_started = false;
    CallSite m_startedAt = CallSite::here();
    QByteArray m_out;
    QByteArray m_err;
    ProgramResult m_result;
};

}  // namespace testing
