// RADLOAD and KEYPANEL for Windows as a technician runs them, under Wine against the Linux
// vorlix-sim: COM1 of a Wine prefix of these tests' own leads to the simulator's
// pseudo-terminal, and every other COM port to nothing (scripts/lib/wine.sh maps them and
// checks it). Built for Linux by scripts/windows and run by the Windows build's ctest, which
// names the Windows build, the prefix and Wine's environment in VORLIX_WINE_*.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/EndToEnd.h"
#include "tests/SimulatorProcess.h"

namespace {

constexpr int kDeadlineMs = 120'000;

QString setting(const char* name) {
    return qEnvironmentVariable(name);
}

// A program's end: whether it ended by its deadline, its exit status and what it printed.
struct Run {
    bool ended = false;
    int status = -1;
    QString out;
    QString err;
};

// Runs command with args in folder, failing (ended false) at the deadline.
Run run(const QString& command, const QStringList& args, const QString& folder = {},
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    if (!folder.isEmpty()) {
        p.setWorkingDirectory(folder);
    }
    p.start(command, args);
    Run r;
    r.ended = p.waitForFinished(kDeadlineMs) && p.exitStatus() == QProcess::NormalExit;
    if (!r.ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.status = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput()).remove(QLatin1Char('\r'));
    r.err = QString::fromLocal8Bit(p.readAllStandardError()).remove(QLatin1Char('\r'));
    return r;
}

// The Windows name of a Linux path, on Wine's Z: drive.
QString windowsPath(const QString& path) {
    return QStringLiteral("Z:") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A vorlix-sim of the test's own with COM1 of the prefix leading to its pseudo-terminal.
class SimulatorOnCom1 {
public:
    explicit SimulatorOnCom1(const QStringList& extra = {}) {
        m_device = testing::startSimulator(
            m_sim, QStringList{"--report", reportPath(), "--flash-out", flashPath()} + extra);
        if (!m_device.startsWith(QLatin1String("/dev/pts/"))) {
            m_problem = QStringLiteral("the simulator did not start: '%1'").arg(m_device);
            return;
        }
        // The prefix's Wine server is started afresh, so that its devices follow the map.
        const Run mapped =
            run(QStringLiteral("bash"),
                {"-c", "set -e; source \"$0\"; vorlix_wine_ports \"$1\" COM1=\"$2\"",
                 setting("VORLIX_WINE_SH"), setting("VORLIX_WINE_PROGRAMS_PREFIX"), m_device});
        if (!mapped.ended || mapped.status != 0) {
            m_problem = QStringLiteral("COM1 was not mapped: %1%2").arg(mapped.out, mapped.err);
        }
    }
    ~SimulatorOnCom1() { stop(); }

    const QString& problem() const { return m_problem; }
    QString reportPath() const { return m_dir.filePath(QStringLiteral("report.txt")); }
    QString flashPath() const { return m_dir.filePath(QStringLiteral("flash.bin")); }

    // Ends the simulator, which then writes its report and flash.
    void stop() {
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            m_sim.waitForFinished(kDeadlineMs);
        }
    }
    QString report() {
        stop();
        return QString::fromLocal8Bit(testing::readFile(reportPath()));
    }
    QByteArray flash() {
        stop();
        return testing::readFile(flashPath());
    }

private:
    QTemporaryDir m_dir;
    QProcess m_sim;
    QString m_device;
    QString m_problem;
};

// Wine's environment for the tests' prefix, with the DLLs and plugins of the Windows build.
QProcessEnvironment wineEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), setting("VORLIX_WINE_PROGRAMS_PREFIX"));
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    return env;
}

Run underWine(const QString& program, const QStringList& args, const QString& folder = {}) {
    return run(setting("VORLIX_WINE"), QStringList{program} + args, folder, wineEnvironment());
}

QString windowsBuild(const QString& file) {
    return QDir(setting("VORLIX_WINDOWS_BUILD")).filePath(file);
}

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
        QVERIFY2(sim.problem().isEmpty(), qPrintable(sim.problem()));
        const Run r = underWine(windowsBuild("programmer/radload.com"),
                                {"--program", windowsPath(testing::kDemoFolder + "/RADIO.OBJ"),
                                 "--port", "COM1", "--no-retain"});
        QVERIFY2(r.ended && r.status == 0,
                 qPrintable(QStringLiteral("status %1\n%2%3").arg(r.status).arg(r.out, r.err)));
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
        QVERIFY2(sim.problem().isEmpty(), qPrintable(sim.problem()));
        QTemporaryDir shop;
        QByteArray last = testing::hexRecord(0x4000, QByteArray(16, '\x22'));
        last.replace(9, 4, "2223");  // one digit changed: the checksum no longer fits
        QFile f(shop.filePath("BROKEN.OBJ"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(testing::hexRecord(0x0000, QByteArray(16, '\x11')) + last + ":00000001FF\r\n");
        f.close();
        QVERIFY(QFile::copy(testing::kDemoFolder + "/boot.obj", shop.filePath("boot.obj")));
        const Run r = underWine(windowsBuild("programmer/radload.com"),
                                {"--program", windowsPath(shop.filePath("BROKEN.OBJ"))});
        QVERIFY2(r.ended && r.status == 5,
                 qPrintable(QStringLiteral("status %1\n%2%3").arg(r.status).arg(r.out, r.err)));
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
        QVERIFY2(sim.problem().isEmpty(), qPrintable(sim.problem()));
        const Run r = underWine(windowsBuild("programmer/radload.com"), {"--list-ports"});
        QVERIFY2(r.ended && r.status == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(QLatin1String("\\\\.\\COM1")), qPrintable(r.out));
        QVERIFY2(r.out.contains(QLatin1String("\\\\.\\COM2")), qPrintable(r.out));
    }

    // KEYPANEL's keys reach the radio as their commands, and its display comes back.
    void keypanelKeysReachTheRadio() {
        SimulatorOnCom1 sim;
        QVERIFY2(sim.problem().isEmpty(), qPrintable(sim.problem()));
        const Run r = underWine(windowsBuild("tests/windows/test_panel_on_com1.exe"), {});
        QVERIFY2(r.ended && r.status == 0, qPrintable(r.out + r.err));
        const QString report = sim.report();
        QVERIFY2(report.contains(QLatin1String("keys: 2 \"5u\"")), qPrintable(report));
    }
};

QTEST_GUILESS_MAIN(TestWinePrograms)
#include "test_wine_programs.moc"
