// RADLOAD in batch mode, run as a service shop runs it: the built program as a child process
// against the simulated radio program on a pseudo-terminal, in real time.
#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/EndToEnd.h"
#include "tests/Skip.h"
#include "tests/SpecialFiles.h"

namespace {

using testing::hexRecord;
using testing::kDemoFolder;
using testing::kRadloadPath;
const QString kSim = testing::kSimulatorPath;
constexpr int kDeadlineMs = 120'000;

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    QString report;  // the simulator's
    QByteArray flash;
};

// A folder with the demo's boot.obj and an object file, a settings folder of its own, and a
// simulated radio with the given options.
class Shop {
public:
    Shop() {
        QFile::copy(kDemoFolder + "/boot.obj", dir.filePath("boot.obj"));
        QFile::copy(kDemoFolder + "/RADIO.OBJ", dir.filePath("RADIO.OBJ"));
        QDir(dir.path()).mkdir("config");
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& text) const {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Runs radload with args against a radio with simArgs; portDevice overrides the
    // simulator's device for COM1. A program still running at the deadline is killed and
    // fails the test, at the test's line. program may be a shell that starts radload itself.
    Run run(const QStringList& args, const QStringList& simArgs = {},
            const QString& portDevice = {}, int deadlineMs = kDeadlineMs,
            const QString& program = kRadloadPath,
            testing::CallSite at = testing::CallSite::here()) const {
        testing::ProgramRun radload(program, args);
        return run(radload, simArgs, portDevice, deadlineMs, at);
    }
    // The same with radload prepared by the test (its readers, say).
    Run run(testing::ProgramRun& radload, const QStringList& simArgs = {},
            const QString& portDevice = {}, int deadlineMs = kDeadlineMs,
            testing::CallSite at = testing::CallSite::here()) const {
        Run r;
        testing::Simulator sim;
        const QString device = sim.start(
            QStringList{"--report", path("report.txt"), "--flash-out", path("flash.bin")} + simArgs,
            testing::kStartDeadlineMs, at);
        if (device.isEmpty()) {
            return r;
        }

        radload.set("VORLIX_COM1", portDevice.isEmpty() ? device : portDevice)
            .set("VORLIX_COM2", path("no-such-device-2"))
            .set("XDG_CONFIG_HOME", path("config"))
            .set("XDG_DATA_HOME", path("data"))
            .unset("DISPLAY")
            // Nothing of the desktop session is needed, and nothing may be said of its absence.
            .unset("XDG_RUNTIME_DIR")
            .inFolder(dir.path());
        const testing::ProgramResult ran = radload.run(deadlineMs, at);
        r.exitCode = ran.exitCode;
        r.out = ran.out;
        r.err = ran.err;

        sim.stop(testing::kStartDeadlineMs, at);
        r.report = QString::fromLocal8Bit(testing::readFile(path("report.txt")));
        r.flash = testing::readFile(path("flash.bin"));
        return r;
    }

    QTemporaryDir dir;
};

// The number of pages the simulated radio stored, from its report.
int pagesWritten(const QString& report) {
    const auto m = QRegularExpression("pages written: (\\d+)").match(report);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

class TestBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QFile::exists(kRadloadPath), qPrintable(kRadloadPath));
        QVERIFY2(QFile::exists(kSim), qPrintable(kSim));
    }

    // The whole file reaches the radio, page for page, and the settings file is not written.
    void goodRunProgramsTheRadio() {
        Shop shop;
        const Run r = shop.run({"--program", shop.path("RADIO.OBJ"), "--no-retain"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY(r.out.contains("done"));
        // Standard error carries only the program's own messages, and a good run has none.
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY(r.out.contains(QRegularExpression("page 511/511 +100%")));
        QVERIFY(!QFile::exists(shop.path("config/RADLOAD.INI")));

        const testing::ExpectedFlash want(testing::readFile(shop.path("RADIO.OBJ")));
        QVERIFY(want.loaded);
        const QString difference = want.differenceFrom(r.flash);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(pagesWritten(r.report), int(want.pages.size()));
    }

    // Each way a run can fail has its own status and its message, and a damaged file sends
    // no page.
    void failuresGiveTheirStatus_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        QTest::newRow("port missing") << QStringList{} << "port" << 2 << "";
        // The radio is on COM1, but the command line names COM2, which has no device.
        QTest::newRow("port from the command line") << QStringList{} << "port2" << 2 << "";
        QTest::newRow("silent radio")
            << QStringList{"--fault", "silent"} << "" << 3 << "VORLIX not responding";
        QTest::newRow("bad handshake")
            << QStringList{"--fault", "wrong-handshake"} << "" << 3 << "VORLIX does not respond";
        QTest::newRow("wrong wake reply")
            << QStringList{"--fault", "wrong-wake-reply"} << "" << 3 << "";
        QTest::newRow("broken boot file")
            << QStringList{} << "boot" << 4 << "Boot file Checksum failiure";
        QTest::newRow("damaged object file")
            << QStringList{} << "object" << 5 << "Nothing was sent to the radio";
        QTest::newRow("no ready") << QStringList{"--fault", "no-ready"} << "" << 6 << "Time outx";
        QTest::newRow("no header ack")
            << QStringList{"--fault", "no-header-ack=0"} << "" << 6 << "Time out error 1!";
    }
    void failuresGiveTheirStatus() {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, damage);
        QFETCH(int, status);
        QFETCH(QString, message);

        Shop shop;
        if (damage == "boot") {
            QFile f(shop.path("boot.obj"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray text = f.readAll();
            text[12] = text[12] == '0' ? '1' : '0';  // a data digit of the first record
            f.seek(0);
            f.write(text);
        } else if (damage == "object") {
            // The last data record has one digit changed: its checksum no longer fits.
            QByteArray last = hexRecord(0x4000, QByteArray(16, '\x22'));
            last.replace(9, 4, "2223");
            shop.write("BROKEN.OBJ",
                       hexRecord(0x0000, QByteArray(16, '\x11')) + last + ":00000001FF\r\n");
        }
        const QString file = damage == "object" ? "BROKEN.OBJ" : "RADIO.OBJ";
        QStringList args{"--program", shop.path(file)};
        if (damage == "port2") {
            args << "--port"
                 << "COM2";
        }
        const Run r =
            shop.run(args, simArgs, damage == "port" ? shop.path("no-such-device") : QString());
        QVERIFY2(r.exitCode == status,
                 qPrintable(QString("status %1\n%2%3").arg(r.exitCode).arg(r.out, r.err)));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        if (damage == "object" || damage == "boot") {
            QCOMPARE(pagesWritten(r.report), 0);
            QVERIFY(!r.flash.contains(QByteArray(16, '\x11')));
        }
        if (damage == "boot") {
            QVERIFY2(r.report.contains("boot code: 0 bytes") || !r.report.contains("boot code:"),
                     qPrintable(r.report));
        }
        QVERIFY(!QFile::exists(shop.path("config/RADLOAD.INI")));
    }

    // The trace of a short run: the wake-up byte, the loader's handshake, a page header and
    // its acknowledge, in this order and with rising times.
    void traceOfAShortRun() {
        Shop shop;
        shop.write("ONE.OBJ", hexRecord(0x0100, QByteArray(16, '\x5A')) + ":00000001FF\r\n");
        const Run r = shop.run({"--program", shop.path("ONE.OBJ"), "--trace", shop.path("t.txt")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QFile f(shop.path("t.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLocal8Bit(f.readAll()).split('\n');

        // What must appear, in order: direction, byte and step.
        const struct {
            const char* dir;
            const char* byte;
            const char* step;
        } expected[] = {
            {"PC>", "0x41", "boot step 5"},     {"<RAD", "0x55", "boot step 1"},
            {"<RAD", "0x02", "boot step 2"},    {"<RAD", "0x06", "boot step 2"},
            {"<RAD", "0xFA", "boot step 2"},    {"<RAD", "0x03", "boot step 2"},
            {"<RAD", "0xAA", "boot step 4"},    {"PC>", "0xAA", "page 2, step 0"},
            {"PC>", "0x00", "page 2, step 0"},  {"PC>", "0x02", "page 2, step 0"},
            {"<RAD", "0xAA", "page 2, step 1"},
        };
        const QRegularExpression row(
            "^\\s*([0-9.]+)\\s+(PC>|<RAD)\\s+(0x[0-9A-F]{2})\\b.*?  (\\S.*)$");
        double lastTime = -1;
        std::size_t next = 0;
        for (const QString& l : lines) {
            const auto m = row.match(l);
            if (!m.hasMatch() || next == std::size(expected)) {
                continue;
            }
            const auto& e = expected[next];
            if (m.captured(2) == e.dir && m.captured(3) == e.byte &&
                m.captured(4).startsWith(e.step)) {
                const double t = m.captured(1).toDouble();
                QVERIFY2(t >= lastTime, qPrintable(l));
                lastTime = t;
                ++next;
            }
        }
        QVERIFY2(next == std::size(expected),
                 qPrintable(QString("missing from the trace: %1 %2 (%3)")
                                .arg(expected[std::min(next, std::size(expected) - 1)].dir,
                                     expected[std::min(next, std::size(expected) - 1)].byte,
                                     expected[std::min(next, std::size(expected) - 1)].step)));
    }

    // A file named on the command line that is no regular file: an object file or a trace
    // file ends the run at its start with its own status and text, before the port is opened;
    // a settings file is named and left alone, and the run goes on with the defaults (here to
    // the port the command line names, which has no device). None holds the program, a FIFO
    // included.
    void specialFilesAtTheStart_data() {
        QTest::addColumn<QString>("file");
        testing::addSpecialColumns();
        for (const char* file : {"object", "trace", "settings"}) {
            for (const auto& [name, kind] : testing::kSpecials) {
                QTest::addRow("%s file %s", file, name)
                    << file << static_cast<int>(kind) << testing::saidOf(kind);
            }
        }
        QTest::newRow("trace file /dev/full") << "trace" << -1 << "it is a device, not a file";
    }
    void specialFilesAtTheStart() {
        QFETCH(QString, file);
        QFETCH(int, special);
        QFETCH(QString, said);
        const auto kind = static_cast<testing::Special>(special);
        if (!testing::canMake(kind)) {
            VORLIX_SKIP("root reads any file");
        }
        Shop shop;
        shop.write("ONE.OBJ", hexRecord(0x0100, QByteArray(16, '\x5A')) + ":00000001FF\r\n");
        const QString path = special < 0        ? QStringLiteral("/dev/full")
                             : file == "object" ? shop.path("SPECIAL.OBJ")
                             : file == "trace"  ? shop.path("t.txt")
                                                : shop.path("config/RADLOAD.INI");
        if (file == "settings") {
            // What the file would say if it were read after all.
            shop.write("config/RADLOAD.INI", "[File]\nDefaultDir=c:\\\n[Options]\nRetain=0\n");
        }
        if (special >= 0) {
            QVERIFY(testing::makeSpecial(kind, path));
        }
        QStringList args{"--program", file == "object" ? path : shop.path("ONE.OBJ")};
        if (file == "trace") {
            args << "--trace" << path;
        } else if (file == "settings") {
            args << "--port"
                 << "COM2";
        }
        const Run r = shop.run(args, {"--transcript"}, {}, 20'000);

        const struct {
            int status;
            QString text;
        } expected = file == "object"
                         ? decltype(expected){5, "RadLoad: error: Cannot open the object file " +
                                                     path + ": " + said + "\n"}
                     : file == "trace"
                         ? decltype(expected){7, "radload: Cannot write the trace file " + path +
                                                     ": " + said + "\n"}
                         : decltype(expected){2, "RadLoad: Cannot read the settings file " + path +
                                                     ": " + said +
                                                     "\n    The default settings are used, and "
                                                     "the file is left as it is.\n"};
        QVERIFY2(r.exitCode == expected.status,
                 qPrintable(QString("status %1\n%2%3").arg(r.exitCode).arg(r.out, r.err)));
        QVERIFY2(r.err.startsWith(expected.text), qPrintable(r.err));
        if (file == "settings") {
            // Retained: the default, where the file would have said otherwise.
            QVERIFY2(r.out.contains(QRegularExpression(
                         "through COM2 \\([^\n]*\\), user programming retained\n")),
                     qPrintable(r.out));
        }
        QVERIFY2(r.report.contains("port closed by the PC: 0 times") &&
                     r.report.contains("transcript: 0 bytes"),
                 qPrintable(r.report));
        if (special >= 0) {
            QVERIFY(testing::stillSpecial(kind, path));
        }
    }

    // An object file whose name is not valid UTF-8 is there, but its name cannot be passed on
    // as text: it is named with its bytes escaped, never called missing, and the run ends
    // with the object file's status before the port is opened.
    void undecodableNameIsNamed() {
        Shop shop;
        const QByteArray name = QFile::encodeName(shop.dir.path()) +
                                "/RA\xFF"
                                "DIO.OBJ";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // Bytes that are no text go through a shell: the test's own arguments are text.
        const Run r =
            shop.run({"-c", "exec \"$0\" --program \"$(printf 'RA\\377DIO.OBJ')\"", kRadloadPath},
                     {"--transcript"}, {}, 20'000, QStringLiteral("/bin/sh"));
        QVERIFY2(r.exitCode == 5, qPrintable(QString("status %1\n%2").arg(r.exitCode).arg(r.err)));
        QVERIFY2(r.err.startsWith("radload: Cannot open the object file RA\\xFFDIO.OBJ: its name "
                                  "is not valid UTF-8 text"),
                 qPrintable(r.err));
        QVERIFY2(r.report.contains("port closed by the PC: 0 times") &&
                     r.report.contains("transcript: 0 bytes"),
                 qPrintable(r.report));
        ::unlink(name.constData());  // a name the temporary folder's removal cannot spell
    }

    void commandLine() {
        using testing::ProgramRun;
        const auto version = ProgramRun(kRadloadPath, {"--version"}).run(10'000);
        QCOMPARE(version.exitCode, 0);
        QVERIFY(version.out.startsWith("radload "));
        const auto help = ProgramRun(kRadloadPath, {"--help"}).run(10'000);
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.contains("--program FILE"));
        QCOMPARE(
            ProgramRun(kRadloadPath, {"--program", "X.OBJ", "--port", "COM7"}).run(10'000).exitCode,
            64);
        const auto trace =
            ProgramRun(kRadloadPath, {"--program", "X.OBJ", "--trace", "/no/such/folder/t.txt"})
                .run(10'000);
        QCOMPARE(trace.exitCode, 7);
        QVERIFY(trace.err.contains("/no/such/folder/t.txt"));
    }
};

QTEST_GUILESS_MAIN(TestBatch)
#include "test_batch.moc"
