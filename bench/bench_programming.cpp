// Programs a full 64 KiB image into the simulated radio and sets the run's length against two
// bounds: the line time of every byte that crossed the line (both ways), and the protocol
// bound, which adds the radio's own delays and the waits that the 10 ms step timers impose
// (every reply is seen at the first step tick at or after its arrival).
//
//   bench_programming [--virtual] [--real] [--sim PATH] [--program-time MS]
//
// --virtual runs on virtual time with the simulated driver (the default with no option);
// --real runs in real time over a pseudo-terminal against the vorlix-sim program (the one
// built with this benchmark unless --sim names another), and prints the ratio of real time
// to the protocol bound, the CPU time this process used as a share of the run's wall time,
// and its peak memory.
//
// The protocol bound takes the step ticks as exactly 10 ms apart, as they are on virtual time.
// Real ticks come a little late, each one re-armed after its handler, so a reply that arrives
// just after a tick of the exact grid can be seen by the real poll of that number: with the
// radio's usual delays a page's acknowledge comes 0.4 ms after the 15th poll's exact time, and
// a real run may beat the bound by a poll per page (the poll counts show it). --program-time
// sets the radio's page program time for both runs, so that the acknowledge can be put away
// from a tick (12 ms puts it 2.5 ms before one) and the comparison measures the program, not
// the knife edge. The strict bound leaves the ticks' grid out altogether: every reply is seen
// the moment it arrives, but no step comes sooner than one interval after the one before.
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/ObjectFiles.h"
#include "loader/ProgrammingEngine.h"
#include "loader/RunSettings.h"
#include "platform/QtScheduler.h"
#include "platform/RecordingDialogs.h"
#include "platform/Scheduler.h"
#include "platform/VirtualScheduler.h"
#include "programmer/ProgrammingWindow.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"
#include "serial/CommDriver.h"
#include "serial/ForwardingCommDriver.h"
#include "serial/QtCommDriver.h"
#include "serial/SerialPort.h"

using platform::ms;
using platform::TimeNs;
using serial::kByteTimeNs;

namespace {

using bench::kBootBytes;
using bench::kPages;
using bench::kPageSize;
constexpr TimeNs kStep = ms(10);

// The next step tick at or after a reply that comes `after` the tick that sent its request.
TimeNs seenAt(TimeNs after) {
    const TimeNs ticks = (after + kStep - 1) / kStep;
    return (ticks < 1 ? 1 : ticks) * kStep;
}

struct Bounds {
    TimeNs boot = 0;   // from showing to "Ready for Programming"
    TimeNs pages = 0;  // from OK to the window closing
};

// The page program time the runs use; 0 keeps the model's own.
TimeNs g_programTime = 0;

void setUpRadio(radiosim::RadioModel& radio) {
    if (g_programTime > 0) {
        radio.setProgramTime(g_programTime);
    }
}

// A reply that comes `after` the tick that sent its request, seen at once, but no step sooner
// than one interval after the one before.
TimeNs seenStrict(TimeNs after) {
    return after < kStep ? kStep : after;
}

// The strict bound for a full image: line time, the radio's delays and one interval per step.
Bounds strictBound(const radiosim::RadioModel& radio) {
    Bounds b;
    b.boot = ms(500 + 100 + 100 + 10) +
             seenStrict((1 + kBootBytes) * kByteTimeNs + radio.bootStartDelay() + kByteTimeNs);
    const TimeNs header = seenStrict(3 * kByteTimeNs + radio.headerAckDelay() + kByteTimeNs);
    const TimeNs page =
        seenStrict((kPageSize + 1) * kByteTimeNs + radio.programTime() + kByteTimeNs);
    b.pages = (kPages + 1) * kStep + kPages * (header + page);
    return b;
}

// The protocol bound for a full image with the radio's delays.
Bounds protocolBound(const radiosim::RadioModel& radio) {
    Bounds b;
    // Wake-up after 500 ms, the sync after 100, the handshake reply after 100, the boot code
    // 10 ms later; then the ready byte at the first poll after it arrives.
    b.boot = ms(500 + 100 + 100 + 10) +
             seenAt((1 + kBootBytes) * kByteTimeNs + radio.bootStartDelay() + kByteTimeNs);
    // One page-selection tick for each of the 512 pages and the closing one, and for each
    // marked page the wait for the header's acknowledge and for the page's.
    const TimeNs header = seenAt(3 * kByteTimeNs + radio.headerAckDelay() + kByteTimeNs);
    const TimeNs page = seenAt((kPageSize + 1) * kByteTimeNs + radio.programTime() + kByteTimeNs);
    b.pages = (kPages + 1) * kStep + kPages * (header + page);
    return b;
}

// Bytes on the line in a full run: the boot exchange, the pages and every reply.
TimeNs lineBound() {
    const int pc = 1 + 17 + 4 + 1 + kBootBytes + kPages * (3 + kPageSize + 1);
    const int radio = 1 + 4 + 1 + kPages * 2;
    return static_cast<TimeNs>(pc + radio) * kByteTimeNs;
}

double seconds(TimeNs t) {
    return static_cast<double>(t) / 1e9;
}

struct Files {
    QTemporaryDir dir;
    std::vector<std::uint8_t> image = bench::fullImage();
    bool write() {
        if (!dir.isValid()) {
            return false;
        }
        auto put = [&](const char* name, const std::string& text) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            return f.open(QIODevice::WriteOnly) &&
                   f.write(text.data(), static_cast<qint64>(text.size())) ==
                       static_cast<qint64>(text.size());
        };
        return put("boot.obj", bench::bootCodeText()) && put("RADIO.OBJ", bench::hexText(image)) &&
               QDir::setCurrent(dir.path());
    }
};

// Passes every call on and counts the polls, to tell where a run spent its ticks.
class CountingDriver : public serial::ForwardingCommDriver {
public:
    using ForwardingCommDriver::ForwardingCommDriver;
    int polls = 0;

    serial::CommError readComm(int id, std::uint8_t* data, int n, int& taken) override {
        ++polls;
        return ForwardingCommDriver::readComm(id, data, n, taken);
    }
};

// The controls of the radio communication window that a run works, found by their object
// names.
struct Controls {
    explicit Controls(const QWidget& window)
        : status(window.findChild<QLabel*>(QStringLiteral("statusLabel"))),
          ok(window.findChild<QPushButton*>(QStringLiteral("okButton"))) {}
    bool found() const { return status && ok; }

    QLabel* status;
    QPushButton* ok;
};

bool showsReady(const QWidget& window, const Controls& controls) {
    return window.isVisible() && controls.status->text() == QStringLiteral("Ready for Programming");
}

void printBounds(TimeNs run, const Bounds& protocolBounds, const Bounds& strictBounds) {
    const TimeNs protocol = protocolBounds.boot + protocolBounds.pages;
    const TimeNs strict = strictBounds.boot + strictBounds.pages;
    const TimeNs line = lineBound();
    std::printf("  run length        %9.3f s\n", seconds(run));
    std::printf("  line-time bound   %9.3f s   run / bound %.4f\n", seconds(line),
                static_cast<double>(run) / static_cast<double>(line));
    std::printf("  protocol bound    %9.3f s   run / bound %.4f\n", seconds(protocol),
                static_cast<double>(run) / static_cast<double>(protocol));
    std::printf("  strict bound      %9.3f s   run / bound %.4f\n", seconds(strict),
                static_cast<double>(run) / static_cast<double>(strict));
}

int runVirtual() {
    Files files;
    if (!files.write()) {
        std::fprintf(stderr, "bench_programming: cannot write the object files\n");
        return 1;
    }
    platform::RecordingDialogs dialogs(QStringLiteral("RadLoad"));
    platform::VirtualScheduler scheduler(&dialogs);
    radiosim::RadioModel radio;
    setUpRadio(radio);
    radiosim::SimulatedDriver driver(scheduler, radio);
    CountingDriver counting(driver);
    serial::SerialPort port(counting);
    loader::FixedRunSettings settings;
    settings.file = QStringLiteral("RADIO.OBJ");
    settings.retain = false;
    loader::ProgrammingEngine engine(scheduler, port, settings);
    programmer::ProgrammingWindow window(dialogs, engine);
    const Controls controls(window);
    if (!controls.found()) {
        std::fprintf(stderr, "bench_programming: the programming window lacks its controls\n");
        return 1;
    }
    scheduler.advance(1000);

    QElapsedTimer cpu;
    cpu.start();
    const TimeNs shown = scheduler.now();
    window.show();
    if (!scheduler.advanceUntil([&] { return showsReady(window, controls); }, 10'000)) {
        std::fprintf(stderr, "bench_programming: the simulated radio never got ready\n");
        return 1;
    }
    const TimeNs ready = scheduler.now();
    controls.ok->click();
    const TimeNs ok = scheduler.now();
    if (!scheduler.advanceUntil([&] { return !window.isVisible(); }, 600'000)) {
        std::fprintf(stderr, "bench_programming: the run did not end\n");
        return 1;
    }
    const TimeNs end = scheduler.now();

    const bool right = dialogs.entries().empty() && controls.status->text() == "done" &&
                       std::equal(files.image.begin(), files.image.end(), radio.flash().begin());
    const TimeNs onLine =
        static_cast<TimeNs>(driver.sentToRadio().size() + driver.receivedFromRadio().size()) *
        kByteTimeNs;
    std::printf("virtual time, simulated radio, full 64 KiB image (%s)\n",
                right ? "flash right" : "FLASH WRONG");
    std::printf("  page program time %9.3f ms\n", static_cast<double>(radio.programTime()) / 1e6);
    printBounds((ready - shown) + (end - ok), protocolBound(radio), strictBound(radio));
    std::printf("  bytes on the line %9.3f s   (the line-time bound counts %.3f s)\n",
                seconds(onLine), seconds(lineBound()));
    std::printf("  polls             %9d\n", counting.polls);
    std::printf("  computing time    %9.3f s\n", static_cast<double>(cpu.nsecsElapsed()) / 1e9);
    return right ? 0 : 1;
}

double cpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int runReal(const QString& simPath) {
    Files files;
    if (!files.write()) {
        std::fprintf(stderr, "bench_programming: cannot write the object files\n");
        return 1;
    }
    const QString flashFile = files.dir.filePath(QStringLiteral("flash.bin"));
    QProcess sim;
    sim.setProgram(simPath);
    radiosim::RadioModel defaults;  // vorlix-sim runs with the model's delays
    setUpRadio(defaults);
    QStringList simArgs{QStringLiteral("--flash-out"), flashFile, QStringLiteral("--report"),
                        files.dir.filePath(QStringLiteral("report.txt"))};
    if (g_programTime > 0) {
        simArgs << QStringLiteral("--program-time")
                << QString::number(static_cast<double>(g_programTime) / 1e6);
    }
    sim.setArguments(simArgs);
    sim.start();
    if (!sim.waitForStarted(10'000)) {
        std::fprintf(stderr, "bench_programming: cannot start %s\n", qPrintable(simPath));
        return 1;
    }
    QElapsedTimer wait;
    wait.start();
    while (!sim.canReadLine() && wait.elapsed() < 10'000) {
        sim.waitForReadyRead(500);
    }
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    if (device.isEmpty()) {
        std::fprintf(stderr, "bench_programming: vorlix-sim named no device\n");
        return 1;
    }
    qputenv("VORLIX_COM1", device.toLocal8Bit());

    platform::RecordingDialogs dialogs(QStringLiteral("RadLoad"));
    platform::QtScheduler scheduler(&dialogs);
    serial::QtCommDriver driver(scheduler);
    CountingDriver counting(driver);
    serial::SerialPort port(counting);
    loader::FixedRunSettings settings;
    settings.file = QStringLiteral("RADIO.OBJ");
    settings.retain = false;
    loader::ProgrammingEngine engine(scheduler, port, settings);
    programmer::ProgrammingWindow window(dialogs, engine);
    const Controls controls(window);
    if (!controls.found()) {
        std::fprintf(stderr, "bench_programming: the programming window lacks its controls\n");
        return 1;
    }

    // Runs the message loop until done() holds, looking every 20 ms; the loop sleeps in
    // between, so the looking costs next to nothing.
    auto runUntil = [&](const std::function<bool()>& done, int limitMs) {
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (done()) {
                loop.quit();
            }
        });
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        look.start(20);
        if (!done()) {
            loop.exec();
        }
        return done();
    };

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer wall;
    wall.start();
    window.show();
    if (!runUntil([&] { return showsReady(window, controls); }, 20'000)) {
        std::fprintf(stderr, "bench_programming: vorlix-sim never got ready (%s)\n",
                     qPrintable(dialogs.texts().join(QStringLiteral("; "))));
        return 1;
    }
    const qint64 ready = wall.nsecsElapsed();
    controls.ok->click();
    const qint64 ok = wall.nsecsElapsed();
    if (!runUntil([&] { return !window.isVisible(); }, 600'000)) {
        std::fprintf(stderr, "bench_programming: the run did not end\n");
        return 1;
    }
    const qint64 end = wall.nsecsElapsed();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);

    sim.closeWriteChannel();  // ends vorlix-sim, which writes its flash
    if (!sim.waitForFinished(10'000)) {
        sim.terminate();
        sim.waitForFinished(5000);
    }
    QFile flash(flashFile);
    const QByteArray written = flash.open(QIODevice::ReadOnly) ? flash.readAll() : QByteArray();
    const bool right = dialogs.entries().empty() &&
                       written.size() == static_cast<int>(files.image.size()) &&
                       std::equal(files.image.begin(), files.image.end(),
                                  reinterpret_cast<const std::uint8_t*>(written.constData()));

    const TimeNs run = (ready - 0) + (end - ok);
    std::printf("real time, vorlix-sim on %s, full 64 KiB image (%s)\n", qPrintable(device),
                right ? "flash right" : "FLASH WRONG");
    std::printf("  page program time %9.3f ms\n",
                static_cast<double>(defaults.programTime()) / 1e6);
    printBounds(run, protocolBound(defaults), strictBound(defaults));
    std::printf("  polls             %9d\n", counting.polls);
    const double cpu = cpuSeconds(after) - cpuSeconds(before);
    std::printf("  CPU time          %9.3f s   %.2f %% of the run's wall time\n", cpu,
                100.0 * cpu / seconds(end));
    std::printf("  peak memory       %9.1f MB\n", static_cast<double>(after.ru_maxrss) / 1024.0);
    return right ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    bool virtualRun = false;
    bool realRun = false;
#ifdef VORLIX_SIM_PATH
    QString simPath = QStringLiteral(VORLIX_SIM_PATH);
#else
    QString simPath = QStringLiteral("vorlix-sim");
#endif
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--virtual") {
            virtualRun = true;
        } else if (a == "--real") {
            realRun = true;
        } else if (a == "--sim" && i + 1 < argc) {
            simPath = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--program-time" && i + 1 < argc) {
            g_programTime = static_cast<TimeNs>(std::atof(argv[++i]) * 1e6);
        } else {
            std::fprintf(stderr,
                         "usage: bench_programming [--virtual] [--real] [--sim PATH] "
                         "[--program-time MS]\n");
            return 2;
        }
    }
    if (!virtualRun && !realRun) {
        virtualRun = true;
    }
    int status = 0;
    if (virtualRun) {
        status |= runVirtual();
    }
    if (realRun) {
        status |= runReal(simPath);
    }
    return status;
}
