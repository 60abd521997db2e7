// The line trace in front of the simulated radio, on virtual time: a trace file that can no
// longer be written is reported once, at the first failed write, and the exchange goes on.
#include <QtTest>
#include <cstdio>

#include "platform/VirtualScheduler.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"
#include "serial/LineTrace.h"
#include "serial/SerialPort.h"

namespace {

// A stream the test reads back.
QByteArray textOf(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray all;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
        all.append(buf, static_cast<qsizetype>(n));
    }
    return all;
}

}  // namespace

class TestLineTrace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failedWriteIsReportedOnce_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("fails");
#ifndef Q_OS_WIN
        // Writes to /dev/full fail as writes to a full disk do.
        QTest::newRow("full disk") << "/dev/full" << true;
#endif
        QTest::newRow("writable file") << "" << false;
    }
    void failedWriteIsReportedOnce() {
        QFETCH(QString, path);
        QFETCH(bool, fails);
        std::FILE* file = path.isEmpty() ? std::tmpfile() : std::fopen(qPrintable(path), "w");
        QVERIFY(file);
        std::FILE* err = std::tmpfile();
        platform::VirtualScheduler scheduler;
        radiosim::RadioModel radio;
        radiosim::SimulatedDriver driver{scheduler, radio};
        {
            serial::LineTrace trace(driver, file, QStringLiteral("RADLOAD"), path);
            trace.setFailureReport(err, QStringLiteral("radload"));
            serial::SerialPort port(trace);
            port.open(QStringLiteral("COM1"), 1024, 1024);
            port.setRts();
            port.clearDtr();  // radio on
            scheduler.advance(500);
            // Wake-up and its answer, each passing the trace after its first write failed.
            port.sendByte(radiosim::RadioModel::kWakeUp);
            scheduler.advance(100);
            port.poll();
            QCOMPARE(port.rxBuffer()[0], radiosim::RadioModel::kAwake);
            port.setDtr();
            port.close();
            QCOMPARE(trace.writeFailed(), fails);
        }
        QVERIFY(radio.dtrSet());
        QCOMPARE(driver.sentToRadio().size(), std::size_t(1));

        const QByteArray reported = textOf(err);
        if (fails) {
            QCOMPARE(reported,
                     QByteArray("radload: Cannot write the trace file /dev/full: No space "
                                "left on device; the run goes on, the trace ends here\n"));
        } else {
            QVERIFY2(reported.isEmpty(), reported.constData());
            const QByteArray written = textOf(file);
            QVERIFY2(written.contains("0x41 A") && written.contains("0x55 U") &&
                         written.contains("end of trace"),
                     written.constData());
        }
        std::fclose(err);
        std::fclose(file);
    }
};

QTEST_GUILESS_MAIN(TestLineTrace)
#include "test_linetrace.moc"
