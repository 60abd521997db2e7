// Radios of a bench against one alone: the built radload programs the demo file into one
// simulated radio, then into 16 and into 64 at once (--port for each), in real time over
// pseudo-terminals against vorlix-sim programs, taking turns for the given number of rounds.
// radload runs on two cores of its own, the simulators on the others, so a radio that waits
// is waiting for radload and not for its simulator.
//
//   bench_radios [--radios N,N,...] [--rounds K] [--file OBJ | --full-image] [--cpus LIST]
//                [--program-time MS] [--radload PATH] [--terminal | --window]
//                [--windows RADLOAD.COM [--wine-prefix DIR] [--side-by-side]
//                 [--windows-cpus LIST]]
//       defaults: 16,64 radios; 3 rounds; radload on CPUs 0,1 (LIST as taskset takes it);
//       the simulators' page program time 21 ms; the radload built with this benchmark
//
// --full-image programs a 64 KiB image of 512 pages (and a boot code of its own) in place of
// the demo file. --terminal gives radload a terminal of the benchmark's own for its standard
// output and error, so that a bench redraws its lines in place as a technician sees it (the
// benchmark reads what it draws and drops it); without it they lead nowhere.
//
// --window runs the benches in RADLOAD's bench window (bench_window: the windowed program on
// Qt's offscreen platform, Radio, Program Bench opened with a row for each radio and Start
// pressed), the lone radio from the command line as before: each radio of the window's bench
// against a lone radio of the command line's.
//
// --windows runs the Windows radload.com given (the staged or installed one, its DLLs beside
// it) under Wine in place of the Linux one, each radio on a COM port of its own (COM5, COM6,
// ...) that the Wine prefix maps to the radio's pseudo-terminal; every other COM port of the
// prefix leads to nothing (scripts/lib/wine.sh). The prefix is made afresh in the benchmark's
// folder unless --wine-prefix names one. It must run where this machine's serial devices are
// hidden (scripts/sandbox), as Wine gives a COM port the map does not name to the first
// serial device it finds. The CPU time and peak memory are of everything the program started,
// Wine's server and helpers among them.
//
// --side-by-side runs the Linux radload and the Windows one at the same time instead, each
// programming the file into one radio of its own (Linux on --cpus, Windows on --windows-cpus,
// default 2,3), and sets the Windows run against the Linux run: the whole run and the time
// from one page header to the next (median and spread).
//
// A page's acknowledge is polled for every 10 ms. With the simulator's own program time
// (15 ms) it comes within a fraction of a millisecond of the 15th poll after the data, so a
// step 0.05 ms earlier or later decides whether the page costs one poll more, and the times
// of radios with the same steps differ by whole polls. 21 ms puts it between two polls for
// steps from 0 to 0.4 ms late, so what is measured is how late the steps are, not which side
// of the edge they fell on; --program-time 15 measures the simulator as it comes.
//
// Each radio's own time is what its simulator saw of the run: from the wake-up to the last
// byte the PC sent, on the simulator's clock. A radio of a bench should take as long as the
// lone radio of the same round; each round prints the times of the bench's radios over the
// lone radio's (the worst of them first), radload's CPU time as a share of its wall time and
// its peak memory, and the end prints the worst ratio of each size over every round. Every
// radio's flash must come out as the file says (as the lone radio's for the demo file) and its
// simulator must have seen no violation of the protocol; a bench where one did not is a
// failure, whatever its speed.
#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "bench/ObjectFiles.h"

namespace {

struct Figures {
    double wallS = 0;
    double cpuS = 0;
    long peakKb = 0;
    int status = -1;
};

// What one simulator saw of its run.
struct RadioSeen {
    double runMs = 0;  // from the wake-up to the last byte the PC sent
    int violations = -1;
    QByteArray flash;
    std::vector<double> pageToPageMs;  // from each page header to the next
};

// Which radload a run starts: the command line's on Linux or on Windows, or the bench window
// on Linux.
enum class System { Linux, Windows, LinuxBenchWindow };

// What every run of a benchmark shares.
struct Setup {
    QByteArray radload = VORLIX_RADLOAD_PATH;
    QByteArray benchWindow = VORLIX_BENCH_WINDOW_PATH;
    QByteArray windowsRadload;  // radload.com, run under Wine
    QByteArray wine;
    QString winePrefix;
    cpu_set_t radloadCpus{};
    cpu_set_t windowsCpus{};
    cpu_set_t simCpus{};
    QString programTime = QStringLiteral("21");
    QString file;              // the object file, beside its boot.obj
    QString folder;            // the benchmark's own: reports, flash files, settings
    QByteArray expectedFlash;  // for the full image: the flash it must leave
    bool terminal = false;
};

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "bench_radios: %s\n", what);
    std::exit(1);
}

// "0,1" or "0-3,8": the CPUs named, or nothing when the list is not one.
std::optional<cpu_set_t> parseCpus(const QString& list) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QStringList range = part.split(QLatin1Char('-'));
        bool ok1 = false;
        bool ok2 = false;
        const int from = range.value(0).toInt(&ok1);
        const int to = range.size() == 2 ? range[1].toInt(&ok2) : from;
        if (!ok1 || (range.size() == 2 && !ok2) || range.size() > 2 || from < 0 || to < from ||
            to >= CPU_SETSIZE) {
            return std::nullopt;
        }
        for (int c = from; c <= to; ++c) {
            CPU_SET(c, &set);
        }
    }
    return set;
}

QString describeCpus(const cpu_set_t& set) {
    QStringList cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &set)) {
            cpus << QString::number(c);
        }
    }
    return cpus.join(QLatin1Char(','));
}

// The Windows name of a path here (Wine's Z: drive is /).
QString windowsPath(const QString& path) {
    return QStringLiteral("Z:") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Runs a function of scripts/lib/wine.sh with the arguments given; false when it failed.
bool wineScript(const QString& commands, const QStringList& args) {
    QProcess bash;
    bash.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bash.setStandardOutputFile(QProcess::nullDevice());
    bash.start(
        QStringLiteral("bash"),
        QStringList{QStringLiteral("-c"), QStringLiteral("set -e; source \"$0\"; ") + commands,
                    QStringLiteral(VORLIX_SOURCE_DIR "/scripts/lib/wine.sh")} +
            args);
    return bash.waitForFinished(300'000) && bash.exitStatus() == QProcess::NormalExit &&
           bash.exitCode() == 0;
}

// The prefix's COM5, COM6, ... lead to the devices given and every other COM port to nothing;
// no server of the prefix is left running, so that the run starts its own (and its CPU time
// is the run's).
void mapWinePorts(const Setup& setup, const std::vector<QString>& devices) {
    QStringList args{setup.winePrefix};
    for (std::size_t i = 0; i < devices.size(); ++i) {
        args << QStringLiteral("COM%1=%2").arg(5 + i).arg(devices[i]);
    }
    if (!wineScript(QStringLiteral("p=\"$1\"; shift; vorlix_wine_ports \"$p\" \"$@\"; "
                                   "WINEPREFIX=\"$p\" vorlix_wineserver -k || true; "
                                   "WINEPREFIX=\"$p\" vorlix_wineserver -w || true"),
                    args)) {
        fail("the Wine prefix's COM ports could not be mapped");
    }
}

// Starts a simulator on the CPUs given, reporting to report; its device, or empty.
QString startSimulator(QProcess& sim, const Setup& setup, const QString& report,
                       const QString& flash) {
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    const cpu_set_t cpus = setup.simCpus;
    sim.setChildProcessModifier([cpus] { ::sched_setaffinity(0, sizeof cpus, &cpus); });
    sim.start(QStringLiteral(VORLIX_SIM_PATH),
              {QStringLiteral("--transcript"), QStringLiteral("--report"), report,
               QStringLiteral("--flash-out"), flash, QStringLiteral("--program-time"),
               setup.programTime});
    if (!sim.waitForStarted(10'000)) {
        return {};
    }
    QElapsedTimer waited;
    waited.start();
    while (!sim.canReadLine() && waited.elapsed() < 10'000) {
        sim.waitForReadyRead(100);
    }
    return QString::fromLocal8Bit(sim.readLine()).trimmed();
}

// The run as the simulator's report and flash file tell it.
RadioSeen readSeen(const QString& report, const QString& flash) {
    RadioSeen seen;
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly)) {
        return seen;
    }
    // The PC's bytes in bursts: a page is a header of three bytes (0xAA and the page number),
    // then, once the radio has acknowledged it, its 128 bytes and their checksum.
    struct Burst {
        double at;
        int bytes;
        bool header;
    };
    constexpr double kBurstGapMs = 5;
    std::vector<Burst> bursts;
    double first = -1;
    double last = -1;
    bool inTranscript = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith("violations: ")) {
            seen.violations = line.mid(12).toInt();
        } else if (line.startsWith("transcript: ")) {
            inTranscript = true;
        } else if (inTranscript && line.contains(" PC>radio ")) {
            const double at = line.left(line.indexOf(' ')).toDouble();
            if (last < 0 || at - last >= kBurstGapMs) {
                bursts.push_back({at, 0, line.endsWith(" AA")});
            }
            ++bursts.back().bytes;
            first = first < 0 ? at : first;
            last = at;
        }
    }
    seen.runMs = first < 0 ? 0 : last - first;
    double header = -1;
    for (std::size_t i = 0; i + 1 < bursts.size(); ++i) {
        if (bursts[i].header && bursts[i].bytes == 3 &&
            bursts[i + 1].bytes == bench::kPageSize + 1) {
            if (header >= 0) {
                seen.pageToPageMs.push_back(bursts[i].at - header);
            }
            header = bursts[i].at;
        }
    }
    QFile flashFile(flash);
    if (flashFile.open(QIODevice::ReadOnly)) {
        seen.flash = flashFile.readAll();
    }
    return seen;
}

// A radload under way: the process that waits for it and everything it starts.
struct Started {
    pid_t watcher = -1;
    int record = -1;  // the watcher tells radload's end on it
    int terminal = -1;
    std::thread drain;
    QElapsedTimer wall;
};

double monotonicS() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Starts radload with the arguments given on the CPUs of its system, as a child of a watcher
// process of its own that adopts whatever radload leaves running (Wine's server and helpers)
// and waits for all of it, so that the CPU time and peak memory of the watcher are of the run
// alone. Its standard output leads nowhere, or to a terminal of the benchmark's that a thread
// reads and drops.
std::unique_ptr<Started> startRadload(System system, const QStringList& args, const Setup& setup) {
    const bool windows = system == System::Windows;
    std::vector<QByteArray> owned;
    if (windows) {
        owned = {setup.wine, setup.windowsRadload};
    } else if (system == System::LinuxBenchWindow) {
        owned = {setup.benchWindow};
    } else {
        owned = {setup.radload};
    }
    for (const QString& a : args) {
        owned.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& a : owned) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // Its environment, made before the fork: the child only execs. No display: batch mode
    // needs none.
    QStringList variables = QProcessEnvironment::systemEnvironment().toStringList();
    const auto set = [&variables](const QString& name, const QString& value) {
        variables.erase(std::remove_if(variables.begin(), variables.end(),
                                       [&name](const QString& v) {
                                           return v.startsWith(name + QLatin1Char('='));
                                       }),
                        variables.end());
        if (!value.isNull()) {
            variables << name + QLatin1Char('=') + value;
        }
    };
    set(QStringLiteral("DISPLAY"), QString());
    if (windows) {
        set(QStringLiteral("WINEPREFIX"), setup.winePrefix);
        set(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
        set(QStringLiteral("WINEDLLOVERRIDES"),
            QStringLiteral("winemenubuilder.exe=d;mscoree=d;mshtml=d"));
    } else {
        set(QStringLiteral("XDG_CONFIG_HOME"), setup.folder + QStringLiteral("/config"));
        // The runs' record in the benchmark's folder, not the user's.
        set(QStringLiteral("XDG_DATA_HOME"), setup.folder + QStringLiteral("/data"));
        if (system == System::LinuxBenchWindow) {
            set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        }
    }
    std::vector<QByteArray> ownedEnvironment;
    for (const QString& v : variables) {
        ownedEnvironment.push_back(v.toLocal8Bit());
    }
    std::vector<char*> envp;
    for (QByteArray& v : ownedEnvironment) {
        envp.push_back(v.data());
    }
    envp.push_back(nullptr);
    const cpu_set_t cpus = windows ? setup.windowsCpus : setup.radloadCpus;

    auto started = std::make_unique<Started>();
    int record[2];
    if (::pipe(record) != 0) {
        fail("no pipe for the watcher");
    }
    int terminal = -1;
    int terminalSide = -1;
    if (setup.terminal) {
        winsize size{};
        size.ws_row = 50;
        size.ws_col = 120;
        if (::openpty(&terminal, &terminalSide, nullptr, nullptr, &size) != 0) {
            fail("no terminal for radload");
        }
    }
    // What this process printed must not go out a second time from the children.
    std::fflush(stdout);
    std::fflush(stderr);
    started->wall.start();
    const pid_t watcher = ::fork();
    if (watcher == 0) {
        ::close(record[0]);
        ::sched_setaffinity(0, sizeof cpus, &cpus);
        ::prctl(PR_SET_CHILD_SUBREAPER, 1UL, 0UL, 0UL, 0UL);
        const double from = monotonicS();
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (terminalSide >= 0) {
                ::setsid();
                ::ioctl(terminalSide, TIOCSCTTY, 0);
                ::dup2(terminalSide, 0);
                ::dup2(terminalSide, 1);
                ::dup2(terminalSide, 2);
            } else {
                // The program's lines are not what is measured.
                const int nowhere = ::open("/dev/null", O_WRONLY);
                ::dup2(nowhere, 1);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        // radload's end is told as soon as it comes; the watcher then waits for what radload
        // left behind (Wine's server ends a few seconds after its last program).
        char line[64];
        const int n = std::snprintf(line, sizeof line, "%d\n", static_cast<int>(pid));
        (void)!::write(record[1], line, static_cast<std::size_t>(n));
        for (;;) {
            int status = 0;
            const pid_t ended = ::wait(&status);
            if (ended < 0 && errno == EINTR) {
                continue;
            }
            if (ended < 0) {
                break;
            }
            if (ended == pid) {
                const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                const int m =
                    std::snprintf(line, sizeof line, "%d %.6f\n", code, monotonicS() - from);
                (void)!::write(record[1], line, static_cast<std::size_t>(m));
            }
        }
        ::_exit(0);
    }
    ::close(record[1]);
    if (terminalSide >= 0) {
        ::close(terminalSide);
    }
    started->watcher = watcher;
    started->record = record[0];
    started->terminal = terminal;
    if (terminal >= 0) {
        started->drain = std::thread([terminal] {
            char buf[4096];
            while (::read(terminal, buf, sizeof buf) > 0 || errno == EINTR) {
            }
        });
    }
    return started;
}

// Waits for a radload and everything it started; its figures.
Figures finishRadload(Started& started) {
    // A radload that hangs ends the benchmark rather than holding it for ever: no bench of
    // the demo file or the full image takes near this long.
    constexpr qint64 kDeadlineMs = 10 * 60 * 1000;
    QByteArray told;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t ended = ::wait4(started.watcher, &status, WNOHANG, &usage);
        if (ended == started.watcher || (ended < 0 && errno != EINTR)) {
            break;
        }
        if (started.wall.elapsed() > kDeadlineMs) {
            char buf[256];
            const ssize_t n = ::read(started.record, buf, sizeof buf);
            const pid_t radload = n > 0 ? QByteArray(buf, static_cast<int>(n)).toInt() : 0;
            if (radload > 0) {
                ::kill(radload, SIGKILL);
            }
            fail("radload did not end within 10 minutes");
        }
        ::usleep(20'000);
    }
    char buf[256];
    for (ssize_t n;
         (n = ::read(started.record, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);) {
        if (n > 0) {
            told.append(buf, static_cast<int>(n));
        }
    }
    ::close(started.record);
    if (started.drain.joinable()) {
        started.drain.join();
        ::close(started.terminal);
    }
    Figures f;
    const QList<QByteArray> lines = told.split('\n');
    const QList<QByteArray> end = lines.value(1).split(' ');
    if (end.size() == 2) {
        f.status = end[0].toInt();
        f.wallS = end[1].toDouble();
    }
    f.cpuS = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    f.peakKb = usage.ru_maxrss;
    return f;
}

// The radios of one run: their simulators, and what each saw when it ended.
class Radios {
public:
    Radios(const Setup& setup, int count, const QString& name) {
        for (int i = 0; i < count; ++i) {
            m_reports.push_back(
                QStringLiteral("%1/%2-report-%3.txt").arg(setup.folder, name, QString::number(i)));
            m_flashes.push_back(
                QStringLiteral("%1/%2-flash-%3.bin").arg(setup.folder, name, QString::number(i)));
            QFile::remove(m_reports.back());
            QFile::remove(m_flashes.back());
            m_sims.push_back(std::make_unique<QProcess>());
            m_devices.push_back(
                startSimulator(*m_sims.back(), setup, m_reports.back(), m_flashes.back()));
            if (m_devices.back().isEmpty()) {
                fail("the simulator did not start");
            }
        }
    }
    const std::vector<QString>& devices() const { return m_devices; }
    // The simulators are ended; what each saw.
    std::vector<RadioSeen> seen() {
        for (auto& sim : m_sims) {
            sim->terminate();
        }
        std::vector<RadioSeen> radios;
        for (std::size_t i = 0; i < m_sims.size(); ++i) {
            if (!m_sims[i]->waitForFinished(10'000)) {
                fail("a simulator did not end");
            }
            radios.push_back(readSeen(m_reports[i], m_flashes[i]));
        }
        return radios;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_sims;
    std::vector<QString> m_reports;
    std::vector<QString> m_flashes;
    std::vector<QString> m_devices;
};

// radload's arguments for the radios given: the file and --port for each (COM5, COM6, ... for
// Windows, whose prefix maps them to the radios).
QStringList radloadArgs(System system, const Setup& setup, const std::vector<QString>& devices) {
    const bool windows = system == System::Windows;
    QStringList args{QStringLiteral("--program"), windows ? windowsPath(setup.file) : setup.file,
                     QStringLiteral("--no-retain")};
    for (std::size_t i = 0; i < devices.size(); ++i) {
        args << QStringLiteral("--port")
             << (windows ? QStringLiteral("COM%1").arg(5 + i) : devices[i]);
    }
    return args;
}

struct BenchRun {
    Figures radload;
    std::vector<RadioSeen> radios;
};

BenchRun runOnRadios(System system, int count, const Setup& setup) {
    Radios radios(setup, count, QStringLiteral("bench"));
    if (system == System::Windows) {
        mapWinePorts(setup, radios.devices());
    }
    BenchRun run;
    const std::unique_ptr<Started> started =
        startRadload(system, radloadArgs(system, setup, radios.devices()), setup);
    run.radload = finishRadload(*started);
    run.radios = radios.seen();
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A radio's flash as the run must have left it: as the full image says, else as the lone
// radio's of the round (empty: there is none yet).
bool flashExact(const RadioSeen& seen, const Setup& setup, const QByteArray& alone) {
    if (seen.violations != 0 || seen.runMs <= 0 || seen.flash.size() != 65536) {
        return false;
    }
    if (!setup.expectedFlash.isEmpty()) {
        return seen.flash == setup.expectedFlash;
    }
    return alone.isEmpty() || seen.flash == alone;
}

const char* systemName(System system) {
    switch (system) {
        case System::Windows:
            return "Windows";
        case System::LinuxBenchWindow:
            return "Linux bench window";
        case System::Linux:
            break;
    }
    return "Linux";
}

// Benches of each size against a lone radio, for rounds rounds.
bool benchOfRadios(System system, const std::vector<int>& sizes, int rounds, const Setup& setup) {
    std::map<int, double> worst;
    std::map<int, std::vector<double>> medians;
    std::map<int, long> peakKb;
    bool exact = true;
    for (int r = 0; r < rounds; ++r) {
        std::vector<int> order{1};
        order.insert(order.end(), sizes.begin(), sizes.end());
        double aloneMs = 0;
        QByteArray aloneFlash;
        for (const int n : order) {
            // The bench window's radios against a lone radio of the command line's.
            const BenchRun run = runOnRadios(
                n == 1 && system == System::LinuxBenchWindow ? System::Linux : system, n, setup);
            const Figures& f = run.radload;
            std::printf(
                "  round %d, %2d radio%s: %.3f s, exit %d, CPU %.2f s (%.1f %% of wall), "
                "peak memory %.1f MiB\n",
                r + 1, n, n == 1 ? " " : "s", f.wallS, f.status, f.cpuS, 100.0 * f.cpuS / f.wallS,
                static_cast<double>(f.peakKb) / 1024.0);
            if (f.status != 0) {
                std::fprintf(stderr, "bench_radios: radload ended with %d\n", f.status);
                return false;
            }
            std::vector<double> ratios;
            std::vector<double> pageToPage;
            for (std::size_t i = 0; i < run.radios.size(); ++i) {
                const RadioSeen& seen = run.radios[i];
                if (!flashExact(seen, setup, aloneFlash)) {
                    std::fprintf(stderr, "bench_radios: radio %zu of %d: %d violations, flash %s\n",
                                 i + 1, n, seen.violations,
                                 flashExact(seen, setup, {}) ? "as the lone radio's" : "differs");
                    exact = false;
                }
                pageToPage.push_back(median(seen.pageToPageMs));
                if (n == 1) {
                    aloneMs = seen.runMs;
                    aloneFlash = seen.flash;
                } else {
                    ratios.push_back(seen.runMs / aloneMs);
                }
            }
            if (n == 1) {
                std::printf("    the lone radio: %.3f s, page to page %.2f ms (median)\n",
                            aloneMs / 1000, pageToPage.front());
                continue;
            }
            std::sort(ratios.begin(), ratios.end());
            std::sort(pageToPage.begin(), pageToPage.end());
            std::printf(
                "    each radio over the lone radio: worst %.4f, median %.4f, best %.4f; page to "
                "page %.2f to %.2f ms (each radio's median)\n",
                ratios.back(), ratios[ratios.size() / 2], ratios.front(), pageToPage.front(),
                pageToPage.back());
            worst[n] = std::max(worst[n], ratios.back());
            medians[n].push_back(ratios[ratios.size() / 2]);
            peakKb[n] = std::max(peakKb[n], f.peakKb);
        }
    }
    for (const int n : sizes) {
        std::printf(
            "%2d radios (%s): worst radio %.4f of the lone radio, median %.4f, peak memory "
            "%.1f MiB\n",
            n, systemName(system), worst[n], median(medians[n]),
            static_cast<double>(peakKb[n]) / 1024.0);
    }
    return exact;
}

// The Linux and the Windows radload at the same time, each on one radio of its own.
bool sideBySide(int rounds, const Setup& setup) {
    bool exact = true;
    std::vector<double> runRatios;
    std::map<System, std::vector<double>> allPages;
    for (int r = 0; r < rounds; ++r) {
        Radios linuxRadio(setup, 1, QStringLiteral("linux"));
        Radios windowsRadio(setup, 1, QStringLiteral("windows"));
        mapWinePorts(setup, windowsRadio.devices());
        const std::unique_ptr<Started> windows = startRadload(
            System::Windows, radloadArgs(System::Windows, setup, windowsRadio.devices()), setup);
        const std::unique_ptr<Started> linux = startRadload(
            System::Linux, radloadArgs(System::Linux, setup, linuxRadio.devices()), setup);
        const Figures linuxFigures = finishRadload(*linux);
        const Figures windowsFigures = finishRadload(*windows);
        const std::map<System, std::pair<Figures, RadioSeen>> runs{
            {System::Linux, {linuxFigures, linuxRadio.seen().front()}},
            {System::Windows, {windowsFigures, windowsRadio.seen().front()}}};
        for (const auto& [system, run] : runs) {
            const auto& [f, seen] = run;
            const std::vector<double>& pages = seen.pageToPageMs;
            allPages[system].insert(allPages[system].end(), pages.begin(), pages.end());
            std::printf(
                "  round %d, %-7s: the radio %.3f s, radload %.3f s, exit %d, CPU %.2f s (%.1f "
                "%% of wall); page to page %.2f ms median (%.2f - %.2f) over %zu pages\n",
                r + 1, systemName(system), seen.runMs / 1000, f.wallS, f.status, f.cpuS,
                100.0 * f.cpuS / f.wallS, median(pages),
                pages.empty() ? 0 : *std::min_element(pages.begin(), pages.end()),
                pages.empty() ? 0 : *std::max_element(pages.begin(), pages.end()),
                pages.size() + (pages.empty() ? 0 : 1));
            if (f.status != 0 || !flashExact(seen, setup, {})) {
                std::fprintf(stderr, "bench_radios: %s: exit %d, %d violations, flash %s\n",
                             systemName(system), f.status, seen.violations,
                             flashExact(seen, setup, {}) ? "exact" : "not as the file says");
                exact = false;
            }
        }
        const double ratio =
            runs.at(System::Windows).second.runMs / runs.at(System::Linux).second.runMs;
        runRatios.push_back(ratio);
        std::printf("    Windows over Linux: %.4f\n", ratio);
    }
    std::sort(runRatios.begin(), runRatios.end());
    std::printf("Windows over Linux, the whole run: worst %.4f, median %.4f, best %.4f\n",
                runRatios.back(), median(runRatios), runRatios.front());
    for (const auto& [system, pages] : allPages) {
        std::printf("%-7s page to page over every round: %.2f ms median (%.2f - %.2f)\n",
                    systemName(system), median(pages),
                    pages.empty() ? 0 : *std::min_element(pages.begin(), pages.end()),
                    pages.empty() ? 0 : *std::max_element(pages.begin(), pages.end()));
    }
    return exact;
}

QByteArray findWine() {
    const QByteArray given = qgetenv("VORLIX_WINE");
    if (!given.isEmpty()) {
        return given;
    }
    for (const char* name : {"/usr/lib/wine/wine64", "wine64", "wine"}) {
        const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!found.isEmpty()) {
            return found.toLocal8Bit();
        }
        if (QFileInfo(QString::fromLatin1(name)).isExecutable()) {
            return name;
        }
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes{16, 64};
    int rounds = 3;
    QString cpuList = QStringLiteral("0,1");
    QString windowsCpuList = QStringLiteral("2,3");
    bool fullImage = false;
    bool besideLinux = false;
    bool inWindow = false;
    Setup setup;
    QString file = QStringLiteral(VORLIX_SOURCE_DIR "/programmer/demo/RADIO.OBJ");
    const QStringList args = app.arguments().mid(1);
    bool usage = false;
    for (int i = 0; i < args.size() && !usage; ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == QLatin1String("--radios") && hasValue) {
            sizes.clear();
            for (const QString& n : args[++i].split(QLatin1Char(','))) {
                sizes.push_back(n.toInt());
                usage = usage || sizes.back() < 2;
            }
        } else if (args[i] == QLatin1String("--rounds") && hasValue) {
            rounds = args[++i].toInt();
            usage = rounds < 1;
        } else if (args[i] == QLatin1String("--file") && hasValue) {
            file = QFileInfo(args[++i]).absoluteFilePath();
        } else if (args[i] == QLatin1String("--full-image")) {
            fullImage = true;
        } else if (args[i] == QLatin1String("--cpus") && hasValue) {
            cpuList = args[++i];
        } else if (args[i] == QLatin1String("--windows-cpus") && hasValue) {
            windowsCpuList = args[++i];
        } else if (args[i] == QLatin1String("--program-time") && hasValue) {
            setup.programTime = args[++i];
        } else if (args[i] == QLatin1String("--radload") && hasValue) {
            setup.radload = QFileInfo(args[++i]).absoluteFilePath().toLocal8Bit();
        } else if (args[i] == QLatin1String("--terminal")) {
            setup.terminal = true;
        } else if (args[i] == QLatin1String("--window")) {
            inWindow = true;
        } else if (args[i] == QLatin1String("--windows") && hasValue) {
            setup.windowsRadload = QFileInfo(args[++i]).absoluteFilePath().toLocal8Bit();
        } else if (args[i] == QLatin1String("--wine-prefix") && hasValue) {
            setup.winePrefix = QFileInfo(args[++i]).absoluteFilePath();
        } else if (args[i] == QLatin1String("--side-by-side")) {
            besideLinux = true;
        } else {
            usage = true;
        }
    }
    const bool windows = !setup.windowsRadload.isEmpty();
    const std::optional<cpu_set_t> radloadCpus = parseCpus(cpuList);
    const std::optional<cpu_set_t> windowsCpus =
        besideLinux ? parseCpus(windowsCpuList) : radloadCpus;
    if (usage || !radloadCpus || !windowsCpus || (besideLinux && !windows) ||
        (inWindow && (windows || setup.terminal))) {
        std::fprintf(stderr,
                     "usage: bench_radios [--radios N,N,...] [--rounds K] [--file OBJ | "
                     "--full-image] [--cpus LIST] [--program-time MS] [--radload PATH] "
                     "[--terminal | --window] [--windows RADLOAD.COM [--wine-prefix DIR] "
                     "[--side-by-side] [--windows-cpus LIST]]\n"
                     "  (two radios or more in a bench, one round or more; --side-by-side "
                     "with --windows; --window without --windows)\n");
        return 64;
    }
    if (windows && qgetenv("VORLIX_SERIAL_DEVICES_HIDDEN") != "1") {
        fail(
            "--windows runs Wine, which must not reach this machine's serial devices: run "
            "the benchmark inside scripts/sandbox");
    }
    setup.wine = windows ? findWine() : QByteArray();
    if (windows && setup.wine.isEmpty()) {
        fail("no Wine here (set VORLIX_WINE)");
    }
    setup.radloadCpus = *radloadCpus;
    setup.windowsCpus = *windowsCpus;
    // The simulators on every CPU this process may use that no radload does.
    cpu_set_t programs;
    CPU_OR(&programs, &setup.radloadCpus, &setup.windowsCpus);
    cpu_set_t& simCpus = setup.simCpus;
    ::sched_getaffinity(0, sizeof simCpus, &simCpus);
    cpu_set_t mine = simCpus;
    CPU_AND(&mine, &mine, &programs);
    if (!CPU_EQUAL(&mine, &programs)) {
        fail("radload's CPUs are not all CPUs this process may use");
    }
    CPU_XOR(&simCpus, &simCpus, &programs);
    if (CPU_COUNT(&simCpus) < 2) {
        std::fprintf(stderr,
                     "bench_radios: fewer than two CPUs left for the simulators; the "
                     "figures measure them as much as radload\n");
        if (CPU_COUNT(&simCpus) == 0) {
            simCpus = programs;
        }
    }

    // The file and its boot.obj in a folder of the benchmark's own.
    QTemporaryDir dir;
    setup.folder = dir.path();
    QDir(dir.path()).mkdir(QStringLiteral("config"));
    if (fullImage) {
        setup.file = dir.filePath(QStringLiteral("FULL.OBJ"));
        const auto put = [](const QString& name, const std::string& text) {
            QFile f(name);
            return f.open(QIODevice::WriteOnly) &&
                   f.write(text.data(), static_cast<qint64>(text.size())) ==
                       static_cast<qint64>(text.size());
        };
        if (!put(setup.file, bench::fullImageText()) ||
            !put(dir.filePath(QStringLiteral("boot.obj")), bench::bootCodeText())) {
            fail("the full image could not be written");
        }
        const std::vector<std::uint8_t> image = bench::fullImage();
        setup.expectedFlash =
            QByteArray(reinterpret_cast<const char*>(image.data()), static_cast<int>(image.size()));
    } else {
        setup.file = dir.filePath(QFileInfo(file).fileName());
        QFile::copy(file, setup.file);
        QFile::copy(QFileInfo(file).absoluteDir().filePath(QStringLiteral("boot.obj")),
                    dir.filePath(QStringLiteral("boot.obj")));
    }
    if (windows && setup.winePrefix.isEmpty()) {
        setup.winePrefix = dir.filePath(QStringLiteral("wine"));
    }
    if (windows && !wineScript(QStringLiteral("vorlix_wine_prefix \"$1\""), {setup.winePrefix})) {
        fail("the Wine prefix could not be made");
    }

    const QString fileName =
        fullImage ? QStringLiteral("the full image (512 pages)") : QFileInfo(file).fileName();
    bool exact = true;
    if (besideLinux) {
        std::printf(
            "%s into one radio by the Linux radload and one by the Windows radload under "
            "Wine, at the same time, %d rounds\n%s on CPUs %s, %s on CPUs %s; the "
            "simulators, with a program time of %s ms, on %s\n",
            fileName.toLocal8Bit().constData(), rounds, setup.radload.constData(),
            describeCpus(setup.radloadCpus).toLocal8Bit().constData(),
            setup.windowsRadload.constData(),
            describeCpus(setup.windowsCpus).toLocal8Bit().constData(),
            setup.programTime.toLocal8Bit().constData(),
            describeCpus(simCpus).toLocal8Bit().constData());
        exact = sideBySide(rounds, setup);
    } else {
        QStringList shown;
        for (const int n : sizes) {
            shown << QString::number(n);
        }
        const System system = windows    ? System::Windows
                              : inWindow ? System::LinuxBenchWindow
                                         : System::Linux;
        std::printf(
            "%s into 1 radio, then %s at once, %d rounds%s\n%s on CPUs %s; the simulators, "
            "with a program time of %s ms, on %s\n",
            fileName.toLocal8Bit().constData(),
            shown.join(QStringLiteral(", ")).toLocal8Bit().constData(), rounds,
            setup.terminal ? ", radload's lines on a terminal"
            : inWindow     ? ", the benches in the bench window"
                           : "",
            windows ? setup.windowsRadload.constData() : setup.radload.constData(),
            describeCpus(*radloadCpus).toLocal8Bit().constData(),
            setup.programTime.toLocal8Bit().constData(),
            describeCpus(simCpus).toLocal8Bit().constData());
        exact = benchOfRadios(system, sizes, rounds, setup);
    }
    if (!exact) {
        dir.setAutoRemove(false);
        std::fprintf(stderr,
                     "bench_radios: a radio's flash or exchange was not exact (the simulators' "
                     "reports are kept in %s)\n",
                     dir.path().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
