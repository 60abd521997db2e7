// RADLOAD and KEYPANEL for Windows as a technician runs them, under Wine against the Linux
// vorlix-sim: COM1 of a Wine prefix of these tests' own (and for the bench, COM2 and COM7)
// leads to a simulator's pseudo-terminal, and every other COM port to nothing (scripts/lib/wine.sh
// maps them and checks it). Built for Linux by scripts/windows and run by the Windows build's
// ctest, which names the Windows build, the prefix and Wine's environment in VORLIX_WINE_*.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/HelpFile.h"
#include "tests/EndToEnd.h"
#include "tests/ProgramRun.h"
#include "tests/SimulatorProcess.h"
#include "tests/windows/WindowsWords.h"

namespace {

QString setting(const char* name) {
    return qEnvironmentVariable(name);
}

// The Windows name of a Linux path, on Wine's Z: drive.
QString windowsPath(const QString& path) {
    return QStringLiteral("Z:") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString windowsBuild(const QString& file) {
    return QDir(setting("VORLIX_WINDOWS_BUILD")).filePath(file);
}

// vorlix-sim radios of the test's own, each with a COM port of the prefix leading to its
// pseudo-terminal; every other port leads to nothing.
class SimulatorsOnComPorts {
public:
    explicit SimulatorsOnComPorts(const QStringList& ports,
                                  testing::CallSite at = testing::CallSite::here()) {
        QStringList map;
        for (int i = 0; i < ports.size(); ++i) {
            m_sims.push_back(std::make_unique<testing::Simulator>());
            const QString device =
                m_sims.back()->start({"--report", reportPath(i), "--flash-out", flashPath(i)},
                                     testing::kStartDeadlineMs, at);
            if (device.isEmpty()) {
                return;
            }
            map << ports[i] + QLatin1Char('=') + device;
        }
        // The prefix's Wine server is started afresh, so that its devices follow the map.
        testing::ProgramRun mapping(
            QStringLiteral("bash"),
            QStringList{"-c",
                        "set -e; source \"$0\"; prefix=\"$1\"; shift; "
                        "vorlix_wine_ports \"$prefix\" \"$@\"",
                        setting("VORLIX_WINE_SH"), setting("VORLIX_WINE_PROGRAMS_PREFIX")} +
                map);
        const testing::ProgramResult mapped = mapping.run(testing::kProgramDeadlineMs, at);
        m_mapped = mapped.exitCode == 0;
        if (!m_mapped) {
            QTest::qFail(qPrintable(map.join(' ') + " were not mapped: " + mapped.describe()),
                         at.file, at.line);
        }
    }

    ~SimulatorsOnComPorts() { stop(); }

    bool ready() const { return m_mapped; }
    QString reportPath(int i = 0) const {
        return m_dir.filePath(QStringLiteral("report%1.txt").arg(i));
    }
    QString flashPath(int i = 0) const {
        return m_dir.filePath(QStringLiteral("flash%1.bin").arg(i));
    }

    // Ends the simulators, which then write their reports and flash.
    void stop() {
        if (!m_stopped) {
            m_stopped = true;
            for (auto& sim : m_sims) {
                sim->stop();
            }
        }
    }
    QString report(int i = 0) {
        stop();
        return QString::fromLocal8Bit(testing::readFile(reportPath(i)));
    }
    QByteArray flash(int i = 0) {
        stop();
        return testing::readFile(flashPath(i));
    }

private:
    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<testing::Simulator>> m_sims;
    bool m_mapped = false;
    bool m_stopped = false;
};

// One radio on COM1.
class SimulatorOnCom1 : public SimulatorsOnComPorts {
public:
    explicit SimulatorOnCom1(testing::CallSite at = testing::CallSite::here())
        : SimulatorsOnComPorts({QStringLiteral("COM1")}, at) {}
};

// The run record of the prefix's user: radload-runs.csv in %LOCALAPPDATA%\VORLIX, which Wine
// keeps in the prefix's drive C.
QString recordInThePrefix() {
    const QDir users(setting("VORLIX_WINE_PROGRAMS_PREFIX") + QStringLiteral("/drive_c/users"));
    for (const QString& user : users.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = users.filePath(user + "/AppData/Local/VORLIX/radload-runs.csv");
        if (QFile::exists(path)) {
            return path;
        }
    }
    return {};
}

// The record's lines after its heading.
QList<QByteArray> recordLines() {
    QList<QByteArray> lines = testing::readFile(recordInThePrefix()).split('\n');
    if (!lines.isEmpty()) {
        lines.removeFirst();
    }
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// Wine as a technician's PC has it: a Western locale, whose ANSI code page (1252) holds no
// Cyrillic, Greek or CJK letter.
void westernPc(testing::ProgramRun& run) {
    run.set(QStringLiteral("WINEPREFIX"), setting("VORLIX_WINE_PROGRAMS_PREFIX"));
    run.set(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    run.set(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    run.set(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    for (const char* port : {"VORLIX_COM1", "VORLIX_COM2", "VORLIX_COM3", "VORLIX_COM4"}) {
        run.unset(QString::fromLatin1(port));
    }
}

// A Windows program under Wine in the tests' prefix, its outputs read through pipes (as a
// redirected output is).
testing::ProgramResult underWine(const QString& program, const QStringList& args,
                                 testing::CallSite at = testing::CallSite::here()) {
    testing::ProgramRun run(setting("VORLIX_WINE"), QStringList{program} + args);
    westernPc(run);
    testing::ProgramResult r = run.run(testing::kProgramDeadlineMs, at);
    r.out.remove(QLatin1Char('\r'));
    r.err.remove(QLatin1Char('\r'));
    return r;
}

// A Windows program under Wine with a console of its own, as in cmd or PowerShell: its
// outputs go to a terminal (script(1) holds it), which Wine's console shows them on. The
// result's output is what the console showed, both outputs together, without the console's
// own control sequences.
testing::ProgramResult inConsole(const QString& program, const QStringList& args,
                                 testing::CallSite at = testing::CallSite::here()) {
    QStringList command{setting("VORLIX_WINE"), program};
    command += args;
    QString line;
    for (const QString& word : command) {
        line += QStringLiteral(" '") + QString(word).replace("'", "'\\''") + QLatin1Char('\'');
    }
    // A console as wide as no line here, so that none is broken where the console wraps it.
    testing::ProgramRun run(QStringLiteral("script"),
                            {"-qec", QStringLiteral("stty cols 500 rows 50;") + line, "/dev/null"});
    westernPc(run);
    run.input(QByteArray());
    testing::ProgramResult r = run.run(testing::kProgramDeadlineMs, at);
    static const QRegularExpression controls(
        QStringLiteral("\x1b(\\[[0-9;?]*[A-Za-z]|\\][^\x07]*\x07|[()][A-Z0-9])"));
    r.out.remove(controls).remove(QLatin1Char('\r'));
    return r;
}

// A folder and an object file named in Cyrillic, beside a boot.obj: no Western code page has
// their letters.
struct CyrillicFolder {
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Прошивка"));
    QString file = folder + QStringLiteral("/Рация.OBJ");

    CyrillicFolder() {
        QDir().mkpath(folder);
        QFile::copy(testing::kDemoFolder + "/RADIO.OBJ", file);
        QFile::copy(testing::kDemoFolder + "/boot.obj", folder + "/boot.obj");
    }
};

}  // namespace

class TestWinePrograms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        for (const char* name : {"VORLIX_WINE", "VORLIX_WINE_SH", "VORLIX_WINE_PROGRAMS_PREFIX",
                                 "VORLIX_WINDOWS_BUILD"}) {
            QVERIFY2(!setting(name).isEmpty(), name);
        }
        QVERIFY2(QFile::exists(testing::kSimulatorPath), qPrintable(testing::kSimulatorPath));
        QVERIFY(QFile::exists(windowsBuild("programmer/radload.com")));
    }

    // radload --program in batch mode programs the demo file through COM1: status 0, and the
    // radio's flash holds exactly what the file says (user programming not retained, so every
    // page of the file is written).
    void radloadProgramsTheDemoFile() {
        SimulatorOnCom1 sim;
        QVERIFY(sim.ready());
        const testing::ProgramResult r =
            underWine(windowsBuild("programmer/radload.com"),
                      {"--program", windowsPath(testing::kDemoFolder + "/RADIO.OBJ"), "--port",
                       "COM1", "--no-retain"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.describe()));
        QVERIFY2(r.out.contains(QLatin1String("RADIO.OBJ programmed on COM1")), qPrintable(r.out));
        const testing::ExpectedFlash expected(
            testing::readFile(testing::kDemoFolder + "/RADIO.OBJ"));
        const QString difference = expected.differenceFrom(sim.flash());
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(testing::pagesStored(sim.report()), expected.pages);
    }

    // A damaged object file is refused before the radio is touched: status 5, no byte to it.
    void damagedFileIsRefusedBeforeTheRadio() {
        SimulatorOnCom1 sim;
        QVERIFY(sim.ready());
        QTemporaryDir shop;
        QByteArray last = testing::hexRecord(0x4000, QByteArray(16, '\x22'));
        last.replace(9, 4, "2223");  // one digit changed: the checksum no longer fits
        QFile f(shop.filePath("BROKEN.OBJ"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(testing::hexRecord(0x0000, QByteArray(16, '\x11')) + last + ":00000001FF\r\n");
        f.close();
        QVERIFY(QFile::copy(testing::kDemoFolder + "/boot.obj", shop.filePath("boot.obj")));
        const testing::ProgramResult r =
            underWine(windowsBuild("programmer/radload.com"),
                      {"--program", windowsPath(shop.filePath("BROKEN.OBJ"))});
        QVERIFY2(r.exitCode == 5, qPrintable(r.describe()));
        QVERIFY2(r.err.contains(QLatin1String("Nothing was sent to the radio")), qPrintable(r.err));
        const QString report = sim.report();
        QVERIFY2(report.contains(QLatin1String("port closed by the PC: 0 times")) ||
                     !report.contains(QLatin1String("port closed by the PC")),
                 qPrintable(report));
        QVERIFY2(report.contains(QLatin1String("boot code: 0 bytes")), qPrintable(report));
    }

    // --list-ports lists the ports Windows has (Wine's, from the registry) and what COM1 to
    // COM4 open.
    void listPortsNamesTheSystemsPorts() {
        SimulatorOnCom1 sim;
        QVERIFY(sim.ready());
        const testing::ProgramResult r =
            underWine(windowsBuild("programmer/radload.com"), {"--list-ports"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.describe()));
        QVERIFY2(r.out.contains(QLatin1String("\\\\.\\COM1")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QLatin1String("\\\\.\\COM2")), qPrintable(r.out));
    }

    // Every text a Windows technician can meet names Windows things: both programs' --help,
    // the help file beside RADLOAD as it shows it, a missing port, a wrong port and a wrong
    // command line, the port listing. (Wine lets a second program open a port, so a busy
    // one is test_windows_words's.)
    void everyTextSpeaksWindows() {
        const QString radload = windowsBuild("programmer/radload.com");
        const QString keypanel = windowsBuild("keypanel/keypanel.com");
        const testing::ProgramResult help = underWine(radload, {"--help"});
        QVERIFY2(help.exitCode == 0, qPrintable(help.describe()));
        VERIFY_WINDOWS_WORDS(help.out);
        for (const char* windows : {"COM7", "\\\\.\\COM12", "Device Manager", "Ctrl-C",
                                    "Ctrl-Break", "console window", "logoff", "149"}) {
            QVERIFY2(help.out.contains(QLatin1String(windows)), windows);
        }
        const testing::ProgramResult panelHelp = underWine(keypanel, {"--help"});
        QVERIFY2(panelHelp.exitCode == 0, qPrintable(panelHelp.describe()));
        VERIFY_WINDOWS_WORDS(panelHelp.out);
        QVERIFY2(panelHelp.out.contains(QLatin1String("COM7")), qPrintable(panelHelp.out));

        QFile hlp(windowsBuild("programmer/radload.hlp"));
        QVERIFY(hlp.open(QIODevice::ReadOnly));
        QString error;
        const auto file = platform::parseHelpFile(QString::fromUtf8(hlp.readAll()), "radload.hlp",
                                                  &error, QStringLiteral("windows"));
        QVERIFY2(file, qPrintable(error));
        for (const platform::HelpTopic& topic : file->topics) {
            VERIFY_WINDOWS_WORDS(platform::helpTopicHtml(*file, topic));
        }

        const QString demo = windowsPath(testing::kDemoFolder + "/RADIO.OBJ");
        const struct {
            const char* name;
            QStringList args;
            int status;
        } runs[] = {
            {"a missing port", {"--program", demo, "--port", "COM2"}, 2},
            {"a port that is none", {"--program", demo, "--port", "ttyUSB0"}, 64},
            {"COMPORT", {"--program", demo, "--port", "COMPORT"}, 64},
            {"an unknown argument", {"--bogus"}, 64},
            {"--port without --program", {"--port", "COM7"}, 64},
            {"a missing object file", {"--program", windowsPath("/nonexistent/RADIO.OBJ")}, 5},
            {"the port listing", {"--list-ports"}, 0},
        };
        for (const auto& run : runs) {
            const testing::ProgramResult r = underWine(radload, run.args);
            QVERIFY2(r.exitCode == run.status, qPrintable(run.name + (": " + r.describe())));
            VERIFY_WINDOWS_WORDS(r.out + r.err);
        }
        const testing::ProgramResult noDevice = underWine(keypanel, {"--device"});
        QVERIFY2(noDevice.exitCode == 64, qPrintable(noDevice.describe()));
        VERIFY_WINDOWS_WORDS(noDevice.err);
    }

    // A file in a folder whose name no Western code page holds is found, programmed and
    // named right, in a redirected output (UTF-8) and in a console.
    void fileNamedOutsideTheCodePage() {
        CyrillicFolder shop;
        const QString expected = QStringLiteral("Рация.OBJ programmed on COM1");
        {
            SimulatorOnCom1 sim;
            QVERIFY(sim.ready());
            const testing::ProgramResult r =
                underWine(windowsBuild("programmer/radload.com"),
                          {"--program", windowsPath(shop.file), "--port", "COM1", "--no-retain"});
            QVERIFY2(r.exitCode == 0, qPrintable(r.describe()));
            QVERIFY2(r.out.contains(expected), qPrintable(r.out));
            const testing::ExpectedFlash flash(testing::readFile(shop.file));
            const QString difference = flash.differenceFrom(sim.flash());
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
        {
            SimulatorOnCom1 sim;
            QVERIFY(sim.ready());
            const testing::ProgramResult r =
                inConsole(windowsBuild("programmer/radload.com"),
                          {"--program", windowsPath(shop.file), "--port", "COM1", "--no-retain"});
            QVERIFY2(r.exitCode == 0, qPrintable(r.describe()));
            QVERIFY2(r.out.contains(expected), qPrintable(r.out));
        }
        // A name that is not there is named as given.
        const testing::ProgramResult missing =
            inConsole(windowsBuild("programmer/radload.com"),
                      {"--program", windowsPath(shop.folder + QStringLiteral("/Нет.OBJ"))});
        QVERIFY2(missing.exitCode == 5, qPrintable(missing.describe()));
        QVERIFY2(missing.out.contains(QStringLiteral("Прошивка\\Нет.OBJ")),
                 qPrintable(missing.out));
    }

    // A run goes into the run record in %LOCALAPPDATA%\VORLIX: the port, the device Windows
    // opens for it, the file's Windows name and SHA-256; --record-show prints it.
    void theRunRecordIsInLocalAppData() {
        SimulatorOnCom1 sim;
        QVERIFY(sim.ready());
        const int before = recordLines().size();
        const QString file = windowsPath(testing::kDemoFolder + "/RADIO.OBJ");
        const testing::ProgramResult r =
            underWine(windowsBuild("programmer/radload.com"),
                      {"--program", file, "--port", "COM1", "--retain"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.describe()));
        const QList<QByteArray> lines = recordLines();
        QCOMPARE(lines.size(), before + 1);
        const QString line = QString::fromUtf8(lines.back());
        const QByteArray sha = QCryptographicHash::hash(
            testing::readFile(testing::kDemoFolder + "/RADIO.OBJ"), QCryptographicHash::Sha256);
        const QString shownFile = QString(file).replace(QLatin1Char('/'), QLatin1Char('\\'));
        QVERIFY2(line.contains("," + shownFile + "," + QString::fromLatin1(sha.toHex()) + ",") &&
                     line.contains(",on,COM1,\\\\.\\COM1,done,") && line.endsWith("\r"),
                 qPrintable(line));
        const testing::ProgramResult shown =
            underWine(windowsBuild("programmer/radload.com"), {"--record-show", "1"});
        QVERIFY2(shown.exitCode == 0 && shown.out.contains("COM1  \\\\.\\COM1  RADIO.OBJ  done"),
                 qPrintable(shown.describe()));
    }

    // The bench window on COM ports: three radios programmed, a missing device said in its
    // row, a second run cut short by closing the window; each radio's flash holds the file,
    // each run is a line of the record.
    void benchWindowOnComPorts() {
        SimulatorsOnComPorts sims({"COM1", "COM2", "COM7"});
        QVERIFY(sims.ready());
        const int before = recordLines().size();
        const testing::ProgramResult r =
            underWine(windowsBuild("tests/windows/test_bench_on_com_ports.exe"),
                      {windowsPath(testing::kDemoFolder + "/RADIO.OBJ")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.describe()));
        const testing::ExpectedFlash expected(
            testing::readFile(testing::kDemoFolder + "/RADIO.OBJ"));
        for (int i = 0; i < 3; ++i) {
            const QString difference = expected.differenceFrom(sims.flash(i));
            QVERIFY2(difference.isEmpty(), qPrintable(QString::number(i) + ": " + difference));
            QVERIFY2(sims.report(i).contains("port closed by the PC: 2 times"),
                     qPrintable(sims.report(i)));
        }
        const QList<QByteArray> lines = recordLines();
        QCOMPARE(lines.size(), before + 8);
        const auto count = [&](const char* outcome) {
            return std::count_if(lines.begin() + before, lines.end(),
                                 [&](const QByteArray& l) { return l.contains(outcome); });
        };
        QCOMPARE(count(",done,"), 3);
        QCOMPARE(count(",cancelled,"), 3);
    }

    // KEYPANEL's keys reach the radio as their commands, and its display comes back.
    void keypanelKeysReachTheRadio() {
        SimulatorOnCom1 sim;
        QVERIFY(sim.ready());
        const testing::ProgramResult r =
            underWine(windowsBuild("tests/windows/test_panel_on_com1.exe"), {});
        QVERIFY2(r.exitCode == 0, qPrintable(r.describe()));
        const QString report = sim.report();
        QVERIFY2(report.contains(QLatin1String("keys: 2 \"5u\"")), qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestWinePrograms)
#include "test_wine_programs.moc"
