// Radios of a bench against one alone: the built radload programs the demo file into one
// simulated radio, then into 16 and into 64 at once (--port for each), in real time over
// pseudo-terminals against vorlix-sim programs, taking turns for the given number of rounds.
// radload runs on two cores of its own, the simulators on the others, so a radio that waits
// is waiting for radload and not for its simulator.
//
//   bench_radios [--radios N,N,...] [--rounds K] [--file OBJ] [--cpus LIST]
//                [--program-time MS] [--radload PATH]
//       defaults: 16,64 radios; 3 rounds; radload on CPUs 0,1 (LIST as taskset takes it);
//       the simulators' page program time 21 ms; the radload built with this benchmark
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
// radio's flash must come out as the lone radio's and its simulator must have seen no
// violation of the protocol; a bench where one did not is a failure, whatever its speed.
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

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
};

// What every run of a benchmark shares.
struct Setup {
    QByteArray radload = VORLIX_RADLOAD_PATH;
    cpu_set_t radloadCpus{};
    cpu_set_t simCpus{};
    QString programTime = QStringLiteral("21");
    QString file;    // the object file, beside its boot.obj
    QString folder;  // the benchmark's own: reports, flash files, settings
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
            first = first < 0 ? at : first;
            last = at;
        }
    }
    seen.runMs = first < 0 ? 0 : last - first;
    QFile flashFile(flash);
    if (flashFile.open(QIODevice::ReadOnly)) {
        seen.flash = flashFile.readAll();
    }
    return seen;
}

// Runs radload as a child of its own on the CPUs given, so its CPU time and peak memory are
// its alone.
Figures runRadload(const QStringList& args, const Setup& setup) {
    std::vector<QByteArray> owned{setup.radload};
    for (const QString& a : args) {
        owned.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& a : owned) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const QByteArray configEnv = "XDG_CONFIG_HOME=" + setup.folder.toLocal8Bit() + "/config";
    // What this process printed must not go out a second time from the child.
    std::fflush(stdout);
    std::fflush(stderr);
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::sched_setaffinity(0, sizeof setup.radloadCpus, &setup.radloadCpus);
        ::putenv(const_cast<char*>(configEnv.constData()));
        ::unsetenv("DISPLAY");
        // The program's lines are not what is measured.
        std::freopen("/dev/null", "w", stdout);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Figures f;
    int status = 0;
    rusage usage{};
    // A radload that hangs ends the benchmark rather than holding it for ever: no bench of
    // the demo file takes near this long.
    constexpr qint64 kDeadlineMs = 10 * 60 * 1000;
    for (;;) {
        const pid_t ended = ::wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid || (ended < 0 && errno != EINTR)) {
            break;
        }
        if (wall.elapsed() > kDeadlineMs) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            fail("radload did not end within 10 minutes");
        }
        ::usleep(20'000);
    }
    f.wallS = wall.nsecsElapsed() / 1e9;
    f.cpuS = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    f.peakKb = usage.ru_maxrss;
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return f;
}

struct BenchRun {
    Figures radload;
    std::vector<RadioSeen> radios;
};

BenchRun runOnRadios(int radios, const Setup& setup) {
    std::vector<std::unique_ptr<QProcess>> sims;
    std::vector<QString> reports;
    std::vector<QString> flashes;
    QStringList args{QStringLiteral("--program"), setup.file, QStringLiteral("--no-retain")};
    for (int i = 0; i < radios; ++i) {
        reports.push_back(QStringLiteral("%1/report-%2.txt").arg(setup.folder).arg(i));
        flashes.push_back(QStringLiteral("%1/flash-%2.bin").arg(setup.folder).arg(i));
        QFile::remove(reports.back());
        QFile::remove(flashes.back());
        sims.push_back(std::make_unique<QProcess>());
        const QString device = startSimulator(*sims.back(), setup, reports.back(), flashes.back());
        if (device.isEmpty()) {
            fail("the simulator did not start");
        }
        args << QStringLiteral("--port") << device;
    }
    BenchRun run;
    run.radload = runRadload(args, setup);
    for (auto& sim : sims) {
        sim->terminate();
    }
    for (std::size_t i = 0; i < sims.size(); ++i) {
        if (!sims[i]->waitForFinished(10'000)) {
            fail("a simulator did not end");
        }
        run.radios.push_back(readSeen(reports[i], flashes[i]));
    }
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes{16, 64};
    int rounds = 3;
    QString cpuList = QStringLiteral("0,1");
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
        } else if (args[i] == QLatin1String("--cpus") && hasValue) {
            cpuList = args[++i];
        } else if (args[i] == QLatin1String("--program-time") && hasValue) {
            setup.programTime = args[++i];
        } else if (args[i] == QLatin1String("--radload") && hasValue) {
            setup.radload = QFileInfo(args[++i]).absoluteFilePath().toLocal8Bit();
        } else {
            usage = true;
        }
    }
    const std::optional<cpu_set_t> radloadCpus = parseCpus(cpuList);
    if (usage || !radloadCpus) {
        std::fprintf(stderr,
                     "usage: bench_radios [--radios N,N,...] [--rounds K] [--file OBJ] "
                     "[--cpus LIST] [--program-time MS] [--radload PATH]\n"
                     "  (two radios or more in a bench, one round or more)\n");
        return 64;
    }
    setup.radloadCpus = *radloadCpus;
    // The simulators on every CPU this process may use that radload does not.
    cpu_set_t& simCpus = setup.simCpus;
    ::sched_getaffinity(0, sizeof simCpus, &simCpus);
    cpu_set_t mine = simCpus;
    CPU_AND(&mine, &mine, &*radloadCpus);
    if (!CPU_EQUAL(&mine, &*radloadCpus)) {
        fail("radload's CPUs are not all CPUs this process may use");
    }
    CPU_XOR(&simCpus, &simCpus, &*radloadCpus);
    if (CPU_COUNT(&simCpus) < 2) {
        std::fprintf(stderr,
                     "bench_radios: fewer than two CPUs left for the simulators; the "
                     "figures measure them as much as radload\n");
        if (CPU_COUNT(&simCpus) == 0) {
            simCpus = *radloadCpus;
        }
    }

    // The file and its boot.obj in a folder of the benchmark's own.
    QTemporaryDir dir;
    setup.folder = dir.path();
    setup.file = dir.filePath(QFileInfo(file).fileName());
    QFile::copy(file, setup.file);
    QFile::copy(QFileInfo(file).absoluteDir().filePath(QStringLiteral("boot.obj")),
                dir.filePath(QStringLiteral("boot.obj")));
    QDir(dir.path()).mkdir(QStringLiteral("config"));

    QStringList shown;
    for (const int n : sizes) {
        shown << QString::number(n);
    }
    std::printf(
        "%s into 1 radio, then %s at once, %d rounds\n%s on CPUs %s; the simulators, with "
        "a program time of %s ms, on %s\n",
        QFileInfo(file).fileName().toLocal8Bit().constData(),
        shown.join(QStringLiteral(", ")).toLocal8Bit().constData(), rounds,
        setup.radload.constData(), describeCpus(*radloadCpus).toLocal8Bit().constData(),
        setup.programTime.toLocal8Bit().constData(),
        describeCpus(simCpus).toLocal8Bit().constData());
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
            const BenchRun run = runOnRadios(n, setup);
            const Figures& f = run.radload;
            std::printf(
                "  round %d, %2d radio%s: %.3f s, exit %d, CPU %.2f s (%.1f %% of wall), "
                "peak memory %.1f MiB\n",
                r + 1, n, n == 1 ? " " : "s", f.wallS, f.status, f.cpuS, 100.0 * f.cpuS / f.wallS,
                f.peakKb / 1024.0);
            if (f.status != 0) {
                std::fprintf(stderr, "bench_radios: radload ended with %d\n", f.status);
                return 1;
            }
            std::vector<double> ratios;
            for (std::size_t i = 0; i < run.radios.size(); ++i) {
                const RadioSeen& seen = run.radios[i];
                if (seen.violations != 0 || seen.runMs <= 0 || seen.flash.size() != 65536 ||
                    (n > 1 && seen.flash != aloneFlash)) {
                    std::fprintf(stderr, "bench_radios: radio %zu of %d: %d violations, flash %s\n",
                                 i + 1, n, seen.violations,
                                 seen.flash == aloneFlash ? "as the lone radio's" : "differs");
                    exact = false;
                }
                if (n == 1) {
                    aloneMs = seen.runMs;
                    aloneFlash = seen.flash;
                } else {
                    ratios.push_back(seen.runMs / aloneMs);
                }
            }
            if (n == 1) {
                std::printf("    the lone radio: %.3f s\n", aloneMs / 1000);
                continue;
            }
            std::sort(ratios.begin(), ratios.end());
            std::printf("    each radio over the lone radio: worst %.4f, median %.4f, best %.4f\n",
                        ratios.back(), ratios[ratios.size() / 2], ratios.front());
            worst[n] = std::max(worst[n], ratios.back());
            medians[n].push_back(ratios[ratios.size() / 2]);
            peakKb[n] = std::max(peakKb[n], f.peakKb);
        }
    }
    for (const int n : sizes) {
        std::printf(
            "%2d radios: worst radio %.4f of the lone radio, median %.4f, peak memory "
            "%.1f MiB\n",
            n, worst[n], median(medians[n]), peakKb[n] / 1024.0);
    }
    if (!exact) {
        std::fprintf(stderr, "bench_radios: a radio's flash or exchange was not exact\n");
        return 1;
    }
    return 0;
}
