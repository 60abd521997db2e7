// Draws a program's window as the package's screenshot shows it, on Qt's offscreen platform:
//
//   vorlix-grab radload OBJECT-FILE OUT.png   RADLOAD's main window with OBJECT-FILE chosen
//   vorlix-grab keypanel OUT.png              KEYPANEL on COM1 (VORLIX_COM1 names the radio)
//   vorlix-grab bench OBJECT-FILE BENCH.png RECORD.png
//                                             RADLOAD's bench window with 16 radios part way
//                                             through OBJECT-FILE, then its run record's
//                                             window once they have ended (the record is
//                                             radload-runs.csv beside OBJECT-FILE)
//
// The windows are the programs' own, built from the same libraries; the picture is taken once
// the window has shown the radio's answers. The bench's radios are simulated ones, on virtual
// time, so the picture shows the same moment of the same runs each time.
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <memory>

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTimeZone>
#include <QTreeWidget>
#include <vector>

#include "keypanel/KeypadPanel.h"
#include "platform/GuardedApplication.h"
#include "platform/Platform.h"
#include "platform/QtDialogs.h"
#include "platform/QtScheduler.h"
#include "platform/RecordingDialogs.h"
#include "platform/VirtualScheduler.h"
#include "programmer/RadLoad.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"
#include "serial/ForwardingCommDriver.h"
#include "serial/QtCommDriver.h"

namespace {

int usage() {
    std::fputs(
        "usage: vorlix-grab radload OBJECT-FILE OUT.png | keypanel OUT.png |\n"
        "                   bench OBJECT-FILE BENCH.png RECORD.png\n",
        stderr);
    return 64;
}

// The line of an adapter that is not plugged in: its device is not there to be opened.
class UnpluggedLine : public serial::ForwardingCommDriver {
public:
    UnpluggedLine(serial::CommDriver& inner, QString device)
        : ForwardingCommDriver(inner), m_device(std::move(device)) {}
    serial::CommError openComm(const std::string&, std::uint16_t, std::uint16_t, int&) override {
        return serial::CommError(serial::CommError::Code::NotFound,
                                 QStringLiteral("%1: the device does not exist").arg(m_device));
    }

private:
    QString m_device;
};

bool save(QWidget& window, const QString& out) {
    if (!window.grab().save(out, "PNG")) {
        std::fprintf(stderr, "vorlix-grab: cannot write %s\n", qPrintable(out));
        return false;
    }
    return true;
}

// A shop's bench: sixteen radios, most of them fine, some slower to answer, one that never
// gets ready, one that stops acknowledging a page, one whose adapter is not plugged in, one
// cancelled by hand, one added after the start. The bench window 17 s into the runs, the run
// record's window once they have ended.
int grabBench(const QString& objectFile, const QString& benchOut, const QString& recordOut) {
    QTemporaryDir work;
    platform::RecordingDialogs dialogs(programmer::kAppTitle);
    platform::VirtualScheduler scheduler(&dialogs);
    radiosim::RadioModel unused;
    radiosim::SimulatedDriver mainLine(scheduler, unused);
    const platform::Platform platform{scheduler, dialogs};
    struct Radio {
        radiosim::RadioModel model;
        std::unique_ptr<radiosim::SimulatedDriver> line;
    };
    std::vector<std::unique_ptr<Radio>> radios;
    // What each row's radio does, in the order of the rows.
    const std::vector<std::pair<radiosim::Fault, int>> faults{
        {radiosim::Fault::LateAnswers, 0},  {radiosim::Fault::LateAnswers, 0},
        {radiosim::Fault::LateAnswers, 40}, {radiosim::Fault::NoReadyAfterBoot, 0},
        {radiosim::Fault::LateAnswers, 0},  {radiosim::Fault::LateAnswers, 50},
        {radiosim::Fault::NoDataAck, 36},   {radiosim::Fault::LateAnswers, 0},
        {radiosim::Fault::LateAnswers, 0},  {radiosim::Fault::LateAnswers, 30},
        {radiosim::Fault::LateAnswers, 0},  {radiosim::Fault::LateAnswers, 20},
        {radiosim::Fault::LateAnswers, 0},  {radiosim::Fault::LateAnswers, 60},
        {radiosim::Fault::LateAnswers, 0},  {radiosim::Fault::LateAnswers, 0},
    };
    constexpr std::size_t kUnplugged = 11;  // the row of /dev/ttyUSB15
    programmer::RadLoad::setUpApplication();
    programmer::RadLoad::Options options;
    options.iniFileName = work.filePath(QStringLiteral("RADLOAD.INI"));
    // The shop keeps its record beside its firmware.
    options.recordPath =
        QFileInfo(objectFile).absoluteDir().filePath(QStringLiteral("radload-runs.csv"));
    // On virtual time, each line where its run ends: every making shows the same moment.
    options.recordWriting = programmer::RunRecord::Writing::OnTheLoop;
    options.chooser = [objectFile](QWidget*, const programmer::OpenDialogRequest&) {
        return std::optional<QString>(objectFile);
    };
    options.benchDrivers = [&](const serial::PortDevices&) {
        auto radio = std::make_unique<Radio>();
        const auto& [fault, arg] = faults[radios.size() % faults.size()];
        if (arg > 0 || fault != radiosim::Fault::LateAnswers) {
            radio->model.setFault(fault, arg);
        }
        radio->line = std::make_unique<radiosim::SimulatedDriver>(scheduler, radio->model);
        radios.push_back(std::move(radio));
        if (radios.size() == kUnplugged + 1) {
            return std::unique_ptr<serial::CommDriver>(std::make_unique<UnpluggedLine>(
                *radios.back()->line, QStringLiteral("/dev/ttyUSB15")));
        }
        return std::unique_ptr<serial::CommDriver>(
            std::make_unique<serial::ForwardingCommDriver>(*radios.back()->line));
    };
    programmer::RadLoad radload(platform, mainLine, options);
    // The runs' ends on a clock that follows the radios' time, from a morning in the shop.
    const QDateTime morning(QDate(2024, 5, 17), QTime(9, 12, 0), QTimeZone(2 * 3600));
    radload.record().setClock(
        [&] { return morning.addMSecs(scheduler.now() / platform::kNsPerMs); });
    radload.show();
    programmer::MainWindow& main = radload.mainWindow();
    main.findChild<QAction*>(QStringLiteral("openAction"))->trigger();
    main.findChild<QAction*>(QStringLiteral("retainAction"))->trigger();
    main.findChild<QAction*>(QStringLiteral("benchAction"))->trigger();
    programmer::BenchWindow& bench = radload.benchWindow();
    bench.addPorts({QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"),
                    QStringLiteral("COM4")});
    QStringList adapters;
    for (int i = 0; i < 11; ++i) {
        adapters << QStringLiteral("/dev/ttyUSB%1").arg(i);
    }
    // Adapter 7 is not plugged in.
    adapters[7] = QStringLiteral("/dev/ttyUSB15");
    bench.addPorts(adapters);
    bench.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    scheduler.advance(6'000);
    auto* list = bench.findChild<QTreeWidget*>(QStringLiteral("radioList"));
    list->topLevelItem(8)->setSelected(true);
    bench.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    list->clearSelection();
    bench.addPorts({QStringLiteral("/dev/ttyUSB11")});
    scheduler.advance(11'000);
    bench.activateWindow();
    bool saved = save(bench, benchOut);

    scheduler.advanceUntil([&] { return !bench.isRunning(); }, 120'000);
    scheduler.advance(programmer::BenchWindow::kRedrawMs);
    main.findChild<QAction*>(QStringLiteral("recordAction"))->trigger();
    radload.recordWindow().resize(1100, 480);
    QCoreApplication::processEvents();
    saved = save(radload.recordWindow(), recordOut) && saved;
    return saved ? 0 : 1;
}

// Saves the window's picture after the given time and ends the program.
void grabLater(QWidget& window, const QString& out, int ms, int& rc) {
    QTimer::singleShot(ms, &window, [&window, out, &rc] {
        if (!window.grab().save(out, "PNG")) {
            std::fprintf(stderr, "vorlix-grab: cannot write %s\n", qPrintable(out));
            rc = 1;
        }
        QCoreApplication::exit(rc);
    });
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    if (args.isEmpty()) {
        return usage();
    }
    const QString which = args.takeFirst();
    if (!((which == QLatin1String("radload") && args.size() == 2) ||
          (which == QLatin1String("keypanel") && args.size() == 1) ||
          (which == QLatin1String("bench") && args.size() == 3))) {
        return usage();
    }

    platform::GuardedApplication app(argc, argv);
    platform::QtDialogs dialogs(QStringLiteral("vorlix-grab"));
    app.setReporter(&dialogs);
    platform::QtScheduler scheduler(&dialogs);
    serial::QtCommDriver driver(scheduler);
    const platform::Platform platform{scheduler, dialogs};
    int rc = 0;

    if (which == QLatin1String("bench")) {
        return grabBench(args[0], args[1], args[2]);
    }
    if (which == QLatin1String("radload")) {
        // A settings file of its own, so the picture shows the first start's settings.
        QTemporaryDir config;
        programmer::RadLoad::setUpApplication();
        const QString objectFile = args[0];
        programmer::RadLoad::Options options;
        options.iniFileName = config.filePath(QStringLiteral("RADLOAD.INI"));
        options.chooser = [objectFile](QWidget*, const programmer::OpenDialogRequest&) {
            return std::optional<QString>(objectFile);
        };
        programmer::RadLoad radload(platform, driver, options);
        radload.show();
        // File, Open as the user chooses it.
        radload.mainWindow().findChild<QAction*>(QStringLiteral("openAction"))->trigger();
        grabLater(radload.mainWindow(), args[1], 500, rc);
        return app.exec();
    }

    QApplication::setApplicationName(QStringLiteral("Remote"));
    keypanel::KeypadPanel panel(platform, driver, {QStringLiteral("COM1")});
    panel.show();
    // The first display answer comes 300 ms after the start.
    grabLater(panel, args[0], 1500, rc);
    return app.exec();
}
