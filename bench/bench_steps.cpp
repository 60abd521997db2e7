// How late the programming engine's 10 ms steps come on the real scheduler: K step timers at
// once (a lone radio, a bench), each tick handler resting its timer while it runs and
// enabling it again at its end, as the engine's do, so that every step's lateness is added to
// the next. It prints how far apart the steps came, and what that lateness costs the 17 steps
// from one page header to the next.
//
//   bench_steps [--steps N] [--timers K,K,...]
//
// The same source is built for Windows (build/windows/bench/bench_steps.exe), to be run under
// Wine or on a Windows PC from the folder the programs are installed in, beside their DLLs.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/QtScheduler.h"
#include "platform/StepTimer.h"

namespace {

constexpr int kIntervalMs = 10;
constexpr int kStepsPerPage = 17;  // header, its acknowledge, 15 polls for the page's

struct Steps {
    double min = 0, median = 0, mean = 0, p90 = 0, max = 0;
};

Steps describe(std::vector<double> apart) {
    std::sort(apart.begin(), apart.end());
    Steps s;
    double sum = 0;
    for (const double a : apart) {
        sum += a;
    }
    s.min = apart.front();
    s.median = apart[apart.size() / 2];
    s.mean = sum / static_cast<double>(apart.size());
    s.p90 = apart[apart.size() * 9 / 10];
    s.max = apart.back();
    return s;
}

// Runs `timers` step timers for `steps` steps each (two at least, so that there are gaps),
// their first steps spread over one interval, and gives every gap between two steps of a
// timer in milliseconds.
std::vector<double> run(int timers, int steps) {
    platform::QtScheduler scheduler;
    std::vector<std::unique_ptr<platform::StepTimer>> running;
    std::vector<std::vector<platform::TimeNs>> ticks(static_cast<size_t>(timers));
    int left = timers;
    for (int t = 0; t < timers; ++t) {
        auto timer = std::make_unique<platform::StepTimer>(scheduler, kIntervalMs, false);
        platform::StepTimer* self = timer.get();
        std::vector<platform::TimeNs>& mine = ticks[static_cast<size_t>(t)];
        timer->setOnTick([&, self] {
            self->setEnabled(false);
            mine.push_back(scheduler.now());
            if (static_cast<int>(mine.size()) > steps) {
                if (--left == 0) {
                    QCoreApplication::quit();
                }
                return;
            }
            self->setEnabled(true);
        });
        running.push_back(std::move(timer));
        scheduler.schedule(platform::kNsPerMs * kIntervalMs * t / timers,
                           [self] { self->setEnabled(true); });
    }
    QCoreApplication::exec();
    std::vector<double> apart;
    for (const std::vector<platform::TimeNs>& mine : ticks) {
        for (size_t i = 1; i < mine.size(); ++i) {
            apart.push_back(static_cast<double>(mine[i] - mine[i - 1]) / 1e6);
        }
    }
    return apart;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int steps = 500;
    std::vector<int> counts{1, 16};
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--steps") && i + 1 < args.size()) {
            steps = std::max(2, args[++i].toInt());
        } else if (args[i] == QLatin1String("--timers") && i + 1 < args.size()) {
            counts.clear();
            for (const QString& n : args[++i].split(QLatin1Char(','))) {
                counts.push_back(std::max(1, n.toInt()));
            }
        } else {
            std::fputs("usage: bench_steps [--steps N] [--timers K,K,...]\n", stderr);
            return 64;
        }
    }
    std::printf("steps of %d ms apart, in ms\n", kIntervalMs);
    std::printf("%6s  %7s  %7s  %7s  %7s  %7s  %22s\n", "timers", "min", "median", "mean", "p90",
                "max", "late per page of 17");
    for (const int timers : counts) {
        const Steps s = describe(run(timers, steps));
        std::printf("%6d  %7.3f  %7.3f  %7.3f  %7.3f  %7.3f  %19.2f ms\n", timers, s.min, s.median,
                    s.mean, s.p90, s.max, (s.mean - kIntervalMs) * kStepsPerPage);
        std::fflush(stdout);
    }
    return 0;
}
