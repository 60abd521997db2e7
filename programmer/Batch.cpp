/*
 * Runs the loader's own windows without a user, from command line to exit status. The parser fills
 * a CommandLine; RunBatch builds the windows on a scratch copy of the settings, feeds them the
 * chosen file and starts the run. A Watcher then polls the radio window, presses its buttons and
 * prints its status and progress, while StreamDialogs prints the message boxes and keeps their
 * texts. Unless the last status is "done" with no stop seen, the exit status is worked out from
 * those texts, so the wording of the messages matters here.
 */
#include "programmer/Batch.h"

#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "programmer/RadLoad.h"

namespace programmer {

// The extern declaration in Batch.h gives this const array external linkage, so that header has to
// stay included here. The exit numbers in the text are typed by hand and must agree with
// BatchExit.
const char kRadloadUsage[] =
    "Usage: radload [--trace FILE]\n"
    "       radload --program FILE [--port COM1..COM4] [--retain | --no-retain] [--trace FILE]\n"
    "\n"
    "Programs a firmware image into a VORLIX radio on the service cable. Without --program\n"
    "it is the windowed program. With --program it programs one radio from the terminal,\n"
    "through the same steps, and ends: \"boot.obj\" is read from FILE's folder.\n"
    "\n"
    "  --program FILE  the object file (Intel HEX) to program\n"
    "  --port COMn     the port (default: the settings file's, else COM1); the device behind\n"
    "                  COMn is named by VORLIX_COMn (for example /dev/ttyUSB0), else\n"
    "                  /dev/ttyS0 to /dev/ttyS3\n"
    "  --retain        leave the user's programming (0x1100 to 0x2CFF) in the radio\n"
    "  --no-retain     write those pages too (default: the settings file's choice, else on)\n"
    "  --trace FILE    write every byte sent and received, with its time, its direction and\n"
    "                  its step, to FILE\n"
    "  --help          show this text and leave\n"
    "  --version       show the version and leave\n"
    "\n"
    "Exit status of --program: 0 done; 2 the port cannot be opened; 3 the radio does not\n"
    "respond or fails the handshake; 4 boot.obj missing or broken; 5 the object file missing\n"
    "or broken; 6 the radio stopped answering (time-out); 7 the trace file cannot be written;\n"
    "64 a wrong command line; 1 anything else. The settings file is never written.\n";

// Expects the arguments without the program's own name, which would be refused as unknown. Reading
// ends at the first error, so the caller gets one message; when an option is repeated, the later
// one wins.
CommandLine ParseCommandLine(const QStringList& args) {
    CommandLine cmd;
    auto value = [&](int& i, const QString& option) -> QString {
        if (i + 1 >= args.size()) {
            cmd.error = QStringLiteral("%1 needs a value").arg(option);
            return {};
        }
        // The index is the loop's own, taken by reference: stepping it here keeps the value from
        // being read as an option in the next round.
        return args[++i];
    };
    for (int i = 0; i < args.size() && cmd.error.isEmpty(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            cmd.help = true;
        } else if (a == QLatin1String("--version")) {
            cmd.version = true;
        } else if (a == QLatin1String("--program")) {
            cmd.programFile = value(i, a);
        } else if (a == QLatin1String("--port")) {
            const QString port = value(i, a);
            static const QStringList kPorts = {QStringLiteral("COM1"), QStringLiteral("COM2"),
                                               QStringLiteral("COM3"), QStringLiteral("COM4")};
            // The error is tested first because a missing value comes back as an empty port, and
            // this message would otherwise replace "needs a value".
            if (cmd.error.isEmpty() && !kPorts.contains(port)) {
                cmd.error =
                    QStringLiteral("--port takes COM1, COM2, COM3 or COM4, not \"%1\"").arg(port);
            }
            cmd.port = port;
        } else if (a == QLatin1String("--retain")) {
            cmd.retain = true;
        } else if (a == QLatin1String("--no-retain")) {
            cmd.retain = false;
        } else if (a == QLatin1String("--trace")) {
            cmd.tracePath = value(i, a);
        } else {
            cmd.error = QStringLiteral("unknown argument \"%1\"").arg(a);
        }
    }
    // Checked after the loop so that the order of options does not matter: "--port COM2 --program
    // a.hex" passes. Both port and retain are optionals, so this asks whether they were given;
    // --no-retain counts although its value is false.
    if (cmd.error.isEmpty() && !cmd.batch() && (cmd.port || cmd.retain)) {
        cmd.error = QStringLiteral("--port, --retain and --no-retain go with --program");
    }
    return cmd;
}

// The text is kept as it came, without the kind and without the indentation of its further lines,
// because Classify compares how the kept texts begin.
void StreamDialogs::Print(const char* kind, const QString& text) {
    m_texts << text;
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    std::fprintf(m_err, "%s: %s%s\n", m_title.toLocal8Bit().constData(), kind,
                 shown.toLocal8Bit().constData());
    std::fflush(m_err);
}

void StreamDialogs::errorBox(const QString& text) {
    Print("error: ", text);
}
void StreamDialogs::showMessage(const QString& text) {
    Print("", text);
}
void StreamDialogs::reportError(const QString& text) {
    Print("error: ", text + QLatin1Char('.'));
}
// The answer is printed along with the question, so the output shows what was decided. The kept
// text carries the " (no)" too.
bool StreamDialogs::confirm(const QString& text) {
    Print("", text + QStringLiteral(" (no)"));
    return false;
}

namespace {

// Rounds to the nearest second: 89500 ms becomes 90 s and is shown as "1:30". Minutes are not
// carried into hours.
QString Clock(qint64 ms) {
    const qint64 s = (ms + 500) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Watches the radio window the way a technician watches the screen: status texts become
// lines, the gauge a progress line, "Ready for Programming" is confirmed, and a stop is
// answered with Cancel.
class Watcher : public QObject {
public:
    // Has to exist before the run is started, since RunBatch reads its findings right after the
    // starting call returns. The connections use this object as context and so end with it. A
    // status that comes and goes between two polls, 20 ms apart, is not seen.
    Watcher(TRadComForm& w, std::FILE* out) : m_w(w), m_out(out), m_tty(::isatty(fileno(out))) {
        connect(m_w.Gauge1, &QProgressBar::valueChanged, this, [this](int v) { Progress(v); });
        connect(&m_poll, &QTimer::timeout, this, [this] { Look(); });
        // The window closes at once after "done": take its last word as it closes.
        connect(&m_w, &QDialog::finished, this, [this] { TakeStatus(); });
        m_poll.start(20);
    }

    bool sawReady() const { return m_sawReady; }
    bool stopped() const { return m_stopped; }
    QString lastStatus() const { return m_status; }

private:
    void Line(const QString& text) {
        EndProgress();
        std::fprintf(m_out, "%s\n", text.toLocal8Bit().constData());
        std::fflush(m_out);
    }
    // On a terminal the progress line is rewritten in place and has no line end yet, so one is
    // written before other text follows. In a file or pipe the progress lines are already
    // complete.
    void EndProgress() {
        if (m_progressShown && m_tty) {
            std::fputc('\n', m_out);
        }
        m_progressShown = false;
    }

    // Prints a status once per change. An empty status is remembered but not printed, so the same
    // text coming back after it is printed again.
    void TakeStatus() {
        const QString status = m_w.Label1->text();
        if (status != m_status) {
            m_status = status;
            if (!status.isEmpty()) {
                Line(status);
            }
        }
    }

    void Look() {
        // The poll timer runs from construction, so it also fires before the window is shown and
        // after it has closed; its buttons mean nothing then.
        if (!m_w.isVisible()) {
            return;
        }
        // Comes first because the decisions below compare the remembered status, not the label.
        TakeStatus();
        const QString& status = m_status;
        const bool ok = m_w.BitBtn1->isVisible();
        const bool cancel = m_w.BitBtn2->isVisible();
        if (ok && cancel && status == QLatin1String("Ready for Programming")) {
            m_sawReady = true;
            // The clock is started before the click: Progress ignores the gauge until then, and
            // pages may be reported as soon as the button is pressed.
            m_writing.start();
            Line(QStringLiteral("programming, confirmed"));
            m_w.BitBtn1->click();
        } else if (!ok && cancel && !m_w.Timer1.enabled() && !m_w.Timer3.enabled()) {
            // A stop: nothing runs any more and only Cancel is offered.
            m_stopped = true;
            m_w.BitBtn2->click();
        }
    }

    void Progress(int v) {
        if (!m_writing.isValid()) {
            return;  // the boot code's gauge: the status line says enough
        }
        // At least 1, so that a gauge without a range does not cause a division by zero.
        const int max = std::max(1, m_w.Gauge1->maximum());
        const int percent = v * 100 / max;
        const qint64 elapsed = m_writing.elapsed();
        // Assumes that the remaining pages take as long as those done: at page 150 of 600 after 30
        // s it gives 30 * 450 / 150 = 90 s, shown as "1:30" beside 25%. At page 0 there is no pace
        // to go by, and 0 is shown.
        const qint64 remaining = v > 0 ? elapsed * (max - v) / v : 0;
        const QString text = QStringLiteral("page %1/%2  %3%  elapsed %4  remaining %5")
                                 .arg(v, 3)
                                 .arg(max)
                                 .arg(percent, 3)
                                 .arg(Clock(elapsed), Clock(remaining));
        if (m_tty) {
            std::fprintf(m_out, "\r%s", text.toLocal8Bit().constData());
            std::fflush(m_out);
            // Without a terminal a line is written only when the tens of the percentage change:
            // 25% prints, 26% to 29% stay silent, 30% prints again. This keeps a log file short.
            m_progressShown = true;
        } else if (percent / 10 != m_lastTenth) {
            m_lastTenth = percent / 10;
            std::fprintf(m_out, "%s\n", text.toLocal8Bit().constData());
            std::fflush(m_out);
        }
    }

    TRadComForm& m_w;
    std::FILE* m_out;
    bool m_tty;
    QTimer m_poll;
    QString m_status;
    QElapsedTimer m_writing;
    bool m_sawReady = false;
    bool m_stopped = false;
    bool m_progressShown = false;
    // No percentage gives -1, so the first progress report is printed even at 0%.
    int m_lastTenth = -1;
};

// What went wrong, from what the run showed the user.
int Classify(const StreamDialogs& dialogs, const Watcher& watcher) {
    if (watcher.lastStatus() == QLatin1String("Error in comport selection")) {
        return kExitPort;
    }
    for (auto it = dialogs.texts().crbegin(); it != dialogs.texts().crend(); ++it) {
        const QString& t = *it;
        if (t.contains(QLatin1String("allocat"))) {
            return kExitOther;  // "Cannot allocate memory", "Error in allocating memory"
        }
        if (t.startsWith(QLatin1String("Time out"))) {
            return kExitTimeout;
        }
        if (t.startsWith(QLatin1String("VORLIX "))) {
            return kExitRadio;
        }
        if (t.startsWith(QLatin1String("Boot file"))) {
            return kExitBootFile;
        }
        // The three general openings count as an object file error only once "Ready for
        // Programming" was seen. Before that they are passed over and the search goes on to older
        // messages.
        if (t.contains(QLatin1String("Nothing was sent to the radio")) ||
            (watcher.sawReady() && (t.startsWith(QLatin1String("Cannot open")) ||
                                    t.startsWith(QLatin1String("Cannot read")) ||
                                    t.startsWith(QLatin1String("No object file"))))) {
            return kExitObjectFile;
        }
    }
    // The loader answered the wake-up with something it should not have: the radio is
    // confused, and the window shows no message for it.
    if (!watcher.sawReady()) {
        return kExitRadio;
    }
    return kExitOther;
}

}  // namespace

// An image buffer marks the page phase and takes precedence, whatever BootState still holds.
// Without one, BootState names the step.
QString TraceStep(const TRadComForm& w) {
    if (w.ImageBuffer) {
        static const char* const kPageSteps[] = {"header", "header acknowledge, data",
                                                 "page acknowledge"};
        // Keeps the table index within 0 to 2. The number in the text remains the real WriteState;
        // just the name falls back to the first.
        const int s = w.WriteState >= 0 && w.WriteState <= 2 ? w.WriteState : 0;
        return QStringLiteral("page %1, step %2 (%3)")
            .arg(w.CurrentPage)
            .arg(w.WriteState)
            .arg(QLatin1String(kPageSteps[s]));
    }
    switch (w.BootState) {
        case 5:
            return QStringLiteral("boot step 5 (wake-up)");
        case 1:
            return QStringLiteral("boot step 1 (wake reply)");
        case 2:
            return QStringLiteral("boot step 2 (handshake)");
        case 3:
            return QStringLiteral("boot step 3 (boot code)");
        case 4:
            return QStringLiteral("boot step 4 (wait for ready)");
        default:
            return QStringLiteral("idle");
    }
}

// Returns when the run is over. The message boxes of the windows must reach the same dialogs
// object that is passed here, because Classify reads its texts.
int RunBatch(const CommandLine& cmd, const platform::Platform& p, StreamDialogs& dialogs,
             serial::CommDriver& driver, std::FILE* out, const QString& iniFileName,
             serial::TracingCommDriver* tracer) {
    const QFileInfo file(cmd.programFile);
    if (!file.isFile()) {
        dialogs.errorBox(QStringLiteral("The object file %1 does not exist")
                             .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
        return kExitObjectFile;
    }

    // The windows read and write the settings file as they always do; here they get a copy,
    // so the user's own file is never written.
    QTemporaryDir scratch;
    // The folder is declared ahead of the windows and so is removed after they are destroyed,
    // which keeps their settings path valid for as long as they live.
    if (!scratch.isValid()) {
        dialogs.errorBox(
            QStringLiteral("Cannot make a temporary folder: %1").arg(scratch.errorString()));
        return kExitOther;
    }
    const QString copy = scratch.filePath(kIniFileName);
    if (QFile::exists(iniFileName)) {
        QFile::copy(iniFileName, copy);
        // QFile::copy carries the permissions over, so a read-only settings file would give a copy
        // the windows could not write.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    }

    RadLoad::Options options;
    options.iniFileName = copy;
    const QString chosen = file.absoluteFilePath();
    // Stands in for the file dialog: Open1Click below receives this path without asking. The path
    // is absolute and captured by value.
    options.chooser = [chosen](QWidget*, const OpenDialogRequest&) {
        return std::optional<QString>(chosen);
    };
    RadLoad radload(p, driver, options);
    // The command line's port and retain option replace what the settings gave.
    if (cmd.port) {
        radload.Form1.SetPortName(*cmd.port);
    }
    if (cmd.retain) {
        radload.Form1.PreserveProgrammingInfo1->setChecked(*cmd.retain);
    }
    if (tracer) {
        // The provider refers to radload, a local of this function, while the tracer belongs to
        // the caller; hence the reset after the run.
        tracer->setStepProvider([&radload] { return TraceStep(radload.RadComForm); });
    }

    std::fprintf(out, "programming %s through %s%s\n",
                 QDir::toNativeSeparators(chosen).toLocal8Bit().constData(),
                 radload.Form1.PortName().toLocal8Bit().constData(),
                 radload.Form1.RetainUserProgramming() ? ", user programming retained" : "");
    std::fflush(out);

    radload.Form1.Open1Click();
    // An empty name means that the window did not take the file, so the run is not started.
    if (radload.Form1.ProgramFile().isEmpty()) {
        return kExitObjectFile;
    }
    Watcher watcher(radload.RadComForm, out);
    radload.Form1.ProgramSystemInfo1Click();

    if (tracer) {
        tracer->setStepProvider({});
    }
    // Both conditions are needed: a stop that the watcher answered with Cancel is not a success,
    // whatever the last status says.
    if (!watcher.stopped() && watcher.lastStatus() == QLatin1String("done")) {
        return kExitDone;
    }
    return Classify(dialogs, watcher);
}

}  // namespace programmer
