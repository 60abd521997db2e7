// The Windows comm driver's refusals, under Wine in the tests' prefix, whose COM ports all lead
// to paths that do not exist: a port or a path that is not there, a device that is no serial
// port, and calls on a port that is not open. Its exchange with a radio is the whole-program tests'
// (tests/windows), through a COM port that leads to the simulator.
#include <QtTest>

#include "platform/VirtualScheduler.h"
#include "serial/DeviceNames.h"
#include "serial/PortDevices.h"
#include "serial/Win32CommDriver.h"

using serial::CommError;

namespace {

// A lookup that opens device for every port name.
serial::DeviceLookup opening(const QString& device) {
    return [device](const std::string& name) {
        return std::optional<serial::PortDevice>(serial::PortDevice{
            QString::fromStdString(name), device, serial::DeviceSource::Settings});
    };
}

}  // namespace

class TestWin32CommDriver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void devicePathOfAPortName_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("path");
        QTest::newRow("COM7") << "COM7"
                              << "\\\\.\\COM7";
        QTest::newRow("com12") << "com12"
                               << "\\\\.\\COM12";
        QTest::newRow("device namespace") << "\\\\.\\COM3"
                                          << "\\\\.\\COM3";
        QTest::newRow("COMPORT is no port name") << "COMPORT"
                                                 << "COMPORT";
    }
    void devicePathOfAPortName() {
        QFETCH(QString, device);
        QFETCH(QString, path);
        QCOMPARE(serial::DeviceNames::openPath(device), path);
    }

    // Each refusal with its code, and the port, the device and why in its text.
    void openRefusals_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("why");
        // Wine opens a COM port whose map leads to a missing path and only then finds no serial
        // device behind it, where Windows has no such port: the number here is one Wine never
        // hands out.
        QTest::newRow("no such port")
            << "\\\\.\\COM300" << int(CommError::Code::NotFound) << "the device does not exist";
        QTest::newRow("no such path") << "C:\\nonexistent\\radio" << int(CommError::Code::NotFound)
                                      << "the device does not exist";
        QTest::newRow("no serial port")
            << "NUL" << int(CommError::Code::Unsupported) << "the device is not a serial port";
    }
    void openRefusals() {
        QFETCH(QString, device);
        QFETCH(int, code);
        QFETCH(QString, why);
        platform::VirtualScheduler scheduler;
        serial::Win32CommDriver driver(scheduler, opening(device));
        int id = -1;
        const CommError e = driver.openComm("COM1", 512, 512, id);
        QVERIFY2(int(e.code()) == code, qPrintable(e.text()));
        QCOMPARE(id, -1);
        QVERIFY2(e.text().startsWith("COM1 is " + device + " (settings file): " + why),
                 qPrintable(e.text()));
    }

    // A name that is no port name opens nothing; calls on a port that is not open fail.
    void notOpen() {
        platform::VirtualScheduler scheduler;
        serial::Win32CommDriver driver(scheduler, opening("COM1"));
        int id = -1;
        QCOMPARE(driver.openComm("COM9", 512, 512, id).code(), CommError::Code::NotFound);
        std::uint8_t byte = 0;
        int taken = 0;
        QVERIFY(driver.writeComm(0, &byte, 1).failed());
        QVERIFY(driver.readComm(0, &byte, 1, taken).failed());
        QCOMPARE(taken, 0);
        QVERIFY(driver.closeComm(0).failed());
    }
};

QTEST_GUILESS_MAIN(TestWin32CommDriver)
#include "test_win32commdriver.moc"
