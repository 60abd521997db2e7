// One radio, one program: the built RADLOAD in batch mode against the simulator program, run as
// the superuser would run it. While one run writes the pages, a second RADLOAD that names the
// same device through a symlink is refused, and so is one while another tool holds the
// device's flock(); the first run programs the radio exactly.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "image/ObjectFile.h"
#include "image/ProgramImage.h"
#include "tests/SimulatorProcess.h"

namespace {

const QString kRadload = QStringLiteral(VORLIX_BINARY_DIR "/programmer/radload");
const QString kDemo = QStringLiteral(VORLIX_SOURCE_DIR "/programmer/demo");
constexpr int kDeadlineMs = 120'000;
// Enough pages that the run is still writing while a second program tries the port.
constexpr int kPages = 80;

// Intel HEX data record.
QByteArray record(int address, const QByteArray& data) {
    int sum = data.size() + (address >> 8) + (address & 0xFF);
    QByteArray line = QByteArray(":") + QByteArray::number(data.size(), 16).rightJustified(2, '0') +
                      QByteArray::number(address, 16).rightJustified(4, '0') + "00";
    for (char c : data) {
        sum += static_cast<unsigned char>(c);
        line += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
    }
    line += QByteArray::number((256 - (sum & 0xFF)) & 0xFF, 16).rightJustified(2, '0');
    return line.toUpper() + "\r\n";
}

// Pages 0 to kPages - 1, each with contents of its own, so a page landing in the wrong place
// shows.
QByteArray objectFile() {
    QByteArray text;
    for (int address = 0; address < kPages * image::kPageSize; address += 16) {
        QByteArray data;
        for (int i = 0; i < 16; ++i) {
            data += static_cast<char>((address / image::kPageSize) * 31 + (address + i) * 7);
        }
        text += record(address, data);
    }
    return text + ":00000001FF\r\n";
}

struct Outcome {
    int status = -1;
    QString out;
    QString err;
};

// A service shop's folder: boot.obj, the object file, a settings folder of its own.
class Shop {
public:
    Shop() {
        QFile::copy(kDemo + "/boot.obj", path("boot.obj"));
        QDir(dir.path()).mkdir("config");
        QFile f(path("RADIO.OBJ"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write(objectFile());
        }
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Starts `radload --program RADIO.OBJ` with COM1 on device.
    void start(QProcess& radload, const QString& device) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VORLIX_COM1", device);
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.remove("DISPLAY");
        radload.setProcessEnvironment(env);
        radload.setWorkingDirectory(dir.path());
        radload.start(kRadload, {"--program", path("RADIO.OBJ"), "--no-retain"});
    }

    Outcome run(const QString& device) const {
        QProcess radload;
        start(radload, device);
        radload.waitForFinished(kDeadlineMs);
        return finished(radload);
    }

    static Outcome finished(QProcess& radload) {
        Outcome o;
        o.status = radload.exitStatus() == QProcess::NormalExit ? radload.exitCode() : -2;
        o.out = QString::fromLocal8Bit(radload.readAllStandardOutput());
        o.err = QString::fromLocal8Bit(radload.readAllStandardError());
        return o;
    }

    QTemporaryDir dir;
};

// The pages the simulated radio stored, in the order it stored them, from its report.
QList<int> pagesWritten(const QString& report) {
    const auto m = QRegularExpression("pages written: \\d+\\n((?:  .*\\n)*)").match(report);
    QList<int> pages;
    for (const QString& n : m.captured(1).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
        pages << n.toInt();
    }
    return pages;
}

}  // namespace

class TestPortHeld : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QFile::exists(kRadload), qPrintable(kRadload));
        QVERIFY2(QFile::exists(testing::kSimulatorPath), qPrintable(testing::kSimulatorPath));
    }

    void secondProgramOnTheRadioIsRefused() {
        Shop shop;
        QProcess sim;
        const QString device = testing::startSimulator(
            sim, {"--report", shop.path("report.txt"), "--flash-out", shop.path("flash.bin")});
        QVERIFY2(!device.isEmpty(), "the simulator did not start");
        const QString link = shop.path("by-id-link");
        QCOMPARE(::symlink(QFile::encodeName(device).constData(), QFile::encodeName(link)), 0);

        // Another serial tool holds the device with flock().
        const int tool = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(tool >= 0);
        QCOMPARE(::flock(tool, LOCK_EX | LOCK_NB), 0);
        const Outcome whileHeld = shop.run(device);
        ::close(tool);
        QVERIFY2(whileHeld.status == 2, qPrintable(whileHeld.out + whileHeld.err));
        QVERIFY2(whileHeld.err.contains("The device is already open"), qPrintable(whileHeld.err));

        QProcess first;
        shop.start(first, device);
        QByteArray firstOut;
        QDeadlineTimer deadline(kDeadlineMs);
        while (!firstOut.contains("page ") && first.state() != QProcess::NotRunning &&
               !deadline.hasExpired()) {
            first.waitForReadyRead(100);
            firstOut += first.readAllStandardOutput();
        }
        QVERIFY2(firstOut.contains("page "), firstOut.constData());

        const Outcome second = shop.run(link);
        QVERIFY2(first.state() == QProcess::Running,
                 "the first run ended before the second program tried the port");
        QVERIFY2(second.status == 2, qPrintable(second.out + second.err));
        QVERIFY2(second.err.contains("The device is already open"), qPrintable(second.err));

        first.waitForFinished(kDeadlineMs);
        Outcome firstRun = Shop::finished(first);
        firstRun.out.prepend(QString::fromLocal8Bit(firstOut));
        QVERIFY2(firstRun.status == 0, qPrintable(firstRun.out + firstRun.err));
        QVERIFY(firstRun.out.contains("done"));

        sim.terminate();
        QVERIFY(sim.waitForFinished(10'000));
        QFile reportFile(shop.path("report.txt"));
        QVERIFY(reportFile.open(QIODevice::ReadOnly));
        const QString report = QString::fromLocal8Bit(reportFile.readAll());
        QFile flashFile(shop.path("flash.bin"));
        QVERIFY(flashFile.open(QIODevice::ReadOnly));
        const QByteArray flash = flashFile.readAll();

        const QByteArray text = objectFile();
        image::RecordLine line;
        auto picture = std::make_unique<image::ImageBuffer>();
        image::PageMap map{};
        QVERIFY(!image::loadImage(std::string_view(text.constData(), text.size()), line, *picture,
                                  map));
        // Each page of the file once and in order: what one run alone writes.
        QList<int> inOrder;
        for (int page = 0; page < image::kPageCount; ++page) {
            if (map[page]) {
                inOrder << page;
            }
        }
        QCOMPARE(pagesWritten(report), inOrder);
        QVERIFY2(report.contains("violations: 0\n"), qPrintable(report));

        QCOMPARE(flash.size(), qsizetype(image::kImageSize));
        for (int page = 0; page < image::kPageCount; ++page) {
            const QByteArray got = flash.mid(page * image::kPageSize, image::kPageSize);
            const QByteArray want =
                map[page] ? QByteArray(reinterpret_cast<const char*>(picture->data()) +
                                           page * image::kPageSize,
                                       image::kPageSize)
                          : QByteArray(image::kPageSize, '\xFF');
            QVERIFY2(got == want, qPrintable(QString("page %1").arg(page)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPortHeld)
#include "test_port_held.moc"
