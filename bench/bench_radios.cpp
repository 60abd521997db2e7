// A bench of radios against one alone: the built radload programs the demo file into one
// simulated radio, then into N at once (--port for each), in real time over pseudo-terminals
// against vorlix-sim programs, taking turns for the given number of rounds. It prints each
// run's wall time, the ratio of the bench's to the lone radio's (medians), and for each run
// the CPU time radload used as a share of its wall time and its peak memory.
//
//   bench_radios [--radios N] [--rounds K] [--file OBJ]     defaults: 4 radios, 3 rounds
//
// A radio in a bench should be as fast as one alone: all of them run on one thread, so a step
// of one radio that kept the others waiting would show as a ratio above 1.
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
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Figures {
    double wallS = 0;
    double cpuS = 0;
    long peakKb = 0;
    int status = -1;
};

// Starts a simulator; its device, or empty.
QString startSimulator(QProcess& sim) {
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(QStringLiteral(VORLIX_SIM_PATH), {});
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

// Runs radload as a child of its own, so its CPU time and peak memory are its alone.
Figures runRadload(const QStringList& args, const QString& config) {
    std::vector<QByteArray> owned{QByteArray(VORLIX_RADLOAD_PATH)};
    for (const QString& a : args) {
        owned.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& a : owned) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const QByteArray configEnv = "XDG_CONFIG_HOME=" + config.toLocal8Bit();
    // What this process printed must not go out a second time from the child.
    std::fflush(stdout);
    std::fflush(stderr);
    QElapsedTimer wall;
    wall.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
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
    ::wait4(pid, &status, 0, &usage);
    f.wallS = wall.nsecsElapsed() / 1e9;
    f.cpuS = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    f.peakKb = usage.ru_maxrss;
    f.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return f;
}

Figures runOnRadios(int radios, const QString& file, const QString& config) {
    std::vector<std::unique_ptr<QProcess>> sims;
    QStringList args{QStringLiteral("--program"), file, QStringLiteral("--no-retain")};
    for (int i = 0; i < radios; ++i) {
        sims.push_back(std::make_unique<QProcess>());
        const QString device = startSimulator(*sims.back());
        if (device.isEmpty()) {
            std::fprintf(stderr, "bench_radios: the simulator did not start\n");
            std::exit(1);
        }
        args << QStringLiteral("--port") << device;
    }
    const Figures f = runRadload(args, config);
    for (auto& sim : sims) {
        sim->terminate();
        sim->waitForFinished(10'000);
    }
    return f;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int radios = 4;
    int rounds = 3;
    QString file = QStringLiteral(VORLIX_SOURCE_DIR "/programmer/demo/RADIO.OBJ");
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--radios") && i + 1 < args.size()) {
            radios = args[++i].toInt();
        } else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) {
            rounds = args[++i].toInt();
        } else if (args[i] == QLatin1String("--file") && i + 1 < args.size()) {
            file = QFileInfo(args[++i]).absoluteFilePath();
        } else {
            std::fprintf(stderr, "usage: bench_radios [--radios N] [--rounds K] [--file OBJ]\n");
            return 64;
        }
    }
    if (radios < 2 || rounds < 1) {
        std::fprintf(stderr, "bench_radios: two radios or more, one round or more\n");
        return 64;
    }
    // The file and its boot.obj in a folder of the benchmark's own.
    QTemporaryDir dir;
    const QString work = dir.filePath(QFileInfo(file).fileName());
    QFile::copy(file, work);
    QFile::copy(QFileInfo(file).absoluteDir().filePath(QStringLiteral("boot.obj")),
                dir.filePath(QStringLiteral("boot.obj")));
    QDir(dir.path()).mkdir(QStringLiteral("config"));
    const QString config = dir.filePath(QStringLiteral("config"));

    std::printf("%s into 1 radio, then %d at once, %d rounds\n",
                QFileInfo(file).fileName().toLocal8Bit().constData(), radios, rounds);
    std::vector<double> alone;
    std::vector<double> bench;
    for (int r = 0; r < rounds; ++r) {
        for (const int n : {1, radios}) {
            const Figures f = runOnRadios(n, work, config);
            std::printf(
                "  round %d, %d radio%s: %.3f s, exit %d, CPU %.2f s (%.2f %% of wall), "
                "peak memory %.1f MB\n",
                r + 1, n, n == 1 ? "" : "s", f.wallS, f.status, f.cpuS, 100.0 * f.cpuS / f.wallS,
                f.peakKb / 1024.0);
            (n == 1 ? alone : bench).push_back(f.wallS);
            if (f.status != 0) {
                std::fprintf(stderr, "bench_radios: radload ended with %d\n", f.status);
                return 1;
            }
        }
    }
    const double a = median(alone);
    const double b = median(bench);
    std::printf("median: 1 radio %.3f s, %d radios %.3f s, ratio %.4f\n", a, radios, b, b / a);
    return 0;
}
