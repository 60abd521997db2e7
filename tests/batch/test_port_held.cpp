// One radio, one program: the built RADLOAD in batch mode against the simulator program, run as
// the superuser would run it. While one run writes the pages, a second RADLOAD that names the
// same device through a symlink is refused, and so is one while another tool holds the
// device's flock(); the first run programs the radio exactly.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "tests/EndToEnd.h"

namespace {

using testing::kDemoFolder;
using testing::kRadloadPath;
constexpr int kDeadlineMs = 120'000;
// Enough pages that the run is still writing while a second program tries the port.
constexpr int kPages = 80;

// Pages 0 to kPages - 1, each with contents of its own, so a page landing in the wrong place
// shows.
QByteArray objectFile() {
    QByteArray text;
    for (int address = 0; address < kPages * image::kPageSize; address += 16) {
        QByteArray data;
        for (int i = 0; i < 16; ++i) {
            data += static_cast<char>((address / image::kPageSize) * 31 + (address + i) * 7);
        }
        text += testing::hexRecord(address, data);
    }
    return text + ":00000001FF\r\n";
}

// A service shop's folder: boot.obj, the object file, a settings folder of its own.
class Shop {
public:
    Shop() {
        QFile::copy(kDemoFolder + "/boot.obj", path("boot.obj"));
        QDir(dir.path()).mkdir("config");
        QFile f(path("RADIO.OBJ"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(objectFile());
        }
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // `radload --program RADIO.OBJ` with COM1 on device.
    void prepare(testing::ProgramRun& radload, const QString& device) const {
        radload.setArguments({"--program", path("RADIO.OBJ"), "--no-retain"});
        radload.set("VORLIX_COM1", device)
            .set("XDG_CONFIG_HOME", path("config"))
            .set("XDG_DATA_HOME", path("data"))
            .unset("DISPLAY")
            .inFolder(dir.path());
    }

    testing::ProgramResult run(const QString& device) const {
        testing::ProgramRun radload(kRadloadPath);
        prepare(radload, device);
        return radload.run(kDeadlineMs);
    }

    QTemporaryDir dir;
};

}  // namespace

class TestPortHeld : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QFile::exists(kRadloadPath), qPrintable(kRadloadPath));
        QVERIFY2(QFile::exists(testing::kSimulatorPath), qPrintable(testing::kSimulatorPath));
    }

    void secondProgramOnTheRadioIsRefused() {
        Shop shop;
        testing::Simulator sim;
        const QString device =
            sim.start({"--report", shop.path("report.txt"), "--flash-out", shop.path("flash.bin")});
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
        const QString link = shop.path("by-id-link");
        QCOMPARE(::symlink(QFile::encodeName(device).constData(), QFile::encodeName(link)), 0);

        // Another serial tool holds the device with flock().
        const int tool = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(tool >= 0);
        QCOMPARE(::flock(tool, LOCK_EX | LOCK_NB), 0);
        const testing::ProgramResult whileHeld = shop.run(device);
        ::close(tool);
        QVERIFY2(whileHeld.exitCode == 2, qPrintable(whileHeld.describe()));
        QVERIFY2(whileHeld.err.contains("The device is already open"), qPrintable(whileHeld.err));

        testing::ProgramRun first(kRadloadPath);
        shop.prepare(first, device);
        QVERIFY(first.start());
        QVERIFY(first.waitForOutput("page ", kDeadlineMs));

        const testing::ProgramResult second = shop.run(link);
        QVERIFY2(first.isRunning(), "the first run ended before the second program tried the port");
        QVERIFY2(second.exitCode == 2, qPrintable(second.describe()));
        QVERIFY2(second.err.contains("The device is already open"), qPrintable(second.err));

        const testing::ProgramResult firstRun = first.finish(kDeadlineMs);
        QVERIFY2(firstRun.exitCode == 0, qPrintable(firstRun.describe()));
        QVERIFY(firstRun.out.contains("done"));

        QCOMPARE(sim.stop().exitCode, 0);
        QVERIFY(QFile::exists(shop.path("report.txt")));
        const QString report = QString::fromLocal8Bit(testing::readFile(shop.path("report.txt")));
        const testing::ExpectedFlash want(objectFile());
        QVERIFY(want.loaded);
        // Each page of the file once and in order: what one run alone writes.
        QCOMPARE(testing::pagesStored(report), want.pages);
        QVERIFY2(report.contains("violations: 0\n"), qPrintable(report));

        const QString difference = want.differenceFrom(testing::readFile(shop.path("flash.bin")));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
};

QTEST_GUILESS_MAIN(TestPortHeld)
#include "test_port_held.moc"
