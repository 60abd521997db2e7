#pragma once

// The radio communication window on its programming engine, built as the program builds
// them, on virtual time, talking through the port object to the simulated radio, with its
// files in a folder of its own that is the current directory. The tests reach the window only
// as the user does (its controls, found by their object names) and the engine only through
// what it tells of its state.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <string>
#include <vector>

#include "loader/ProgrammingEngine.h"
#include "loader/RunSettings.h"
#include "platform/RecordingDialogs.h"
#include "platform/VirtualScheduler.h"
#include "programmer/ProgrammingWindow.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"
#include "serial/CommDriver.h"
#include "serial/SerialPort.h"
#include "tests/FaultyDriver.h"
#include "tests/image/HexRecords.h"

namespace programmingtest {

using platform::ms;
using platform::TimeNs;
using serial::kByteTimeNs;

// Intel HEX text of the given bytes from address 0 on, in records of 16 bytes.
inline std::string hexFile(const std::vector<std::uint8_t>& bytes, std::uint16_t base = 0,
                           bool endOfFile = true) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - i);
        text += hexrec::data(static_cast<std::uint16_t>(base + i),
                             std::vector<std::uint8_t>(bytes.begin() + i, bytes.begin() + i + n));
        text += "\r\n";
    }
    if (endOfFile) {
        text += hexrec::endOfFile() + "\r\n";
    }
    return text;
}

// A boot code that is no pattern the radio could fake: every byte differs from its neighbours.
inline std::vector<std::uint8_t> bootCode() {
    std::vector<std::uint8_t> code(770);
    for (std::size_t i = 0; i < code.size(); ++i) {
        code[i] = static_cast<std::uint8_t>(i * 7 + i / 256 + 3);
    }
    return code;
}

inline std::vector<std::uint8_t> lineBytes(
    const std::vector<radiosim::SimulatedDriver::LineByte>& v, std::size_t from = 0) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = from; i < v.size(); ++i) {
        out.push_back(v[i].byte);
    }
    return out;
}

inline std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> pieces) {
    std::vector<std::uint8_t> out;
    for (const auto& p : pieces) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// What the PC sends from the wake-up to the end of the boot code.
inline std::vector<std::uint8_t> bootExchange(const std::vector<std::uint8_t>& code) {
    std::vector<std::uint8_t> sync{0xFF};
    for (std::uint8_t b = 0; b < 16; ++b) {
        sync.push_back(b);
    }
    return concat({{0x41}, sync, {0x02, 0x00, 0x00, 0x03}, {0xFF}, code});
}

// The window's control of that object name. A control missing is a fault of the rig, not of
// one test, so it ends the run.
template <typename T>
T* control(const QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found) {
        qFatal("the programming window has no control named %s", name);
    }
    return found;
}

struct Rig {
    platform::RecordingDialogs dialogs{QStringLiteral("RadLoad")};
    platform::VirtualScheduler scheduler{&dialogs};
    radiosim::RadioModel radio;
    radiosim::SimulatedDriver driver{scheduler, radio};
    testing::FaultyDriver faults{driver};
    serial::SerialPort port{faults};
    loader::FixedRunSettings settings;
    loader::ProgrammingEngine engine{scheduler, port, settings};
    programmer::ProgrammingWindow window{dialogs, engine};

    QLabel* const statusLabel = control<QLabel>(window, "statusLabel");
    QProgressBar* const progressBar = control<QProgressBar>(window, "progressBar");
    QPushButton* const okButton = control<QPushButton>(window, "okButton");
    QPushButton* const cancelButton = control<QPushButton>(window, "cancelButton");

    QTemporaryDir dir;

    Rig() {
        settings.folder = dir.path();
        settings.file = QStringLiteral("RADIO.OBJ");
        settings.retain = false;
        // The engine is made at program start, a while before the first run.
        scheduler.advance(1000);
        writeFile("boot.obj", hexFile(bootCode()));
    }

    void writeFile(const QString& name, const std::string& text) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    void writeFixture(const QString& fixture, const QString& as) {
        QFile::remove(dir.filePath(as));
        QVERIFY(
            QFile::copy(QStringLiteral(VORLIX_TEST_DIR "/fixtures/") + fixture, dir.filePath(as)));
    }

    // Shows the window as the Program command does; the time it was shown.
    TimeNs show() {
        window.show();
        return scheduler.now();
    }
    bool ready() const {
        return window.isVisible() && statusLabel->text() == QStringLiteral("Ready for Programming");
    }
    bool showUntilReady() {
        show();
        return scheduler.advanceUntil([this] { return ready(); }, 5000);
    }
    // Presses OK as the user does.
    void pressOk() { QTest::mouseClick(okButton, Qt::LeftButton); }
    void pressCancel() {
        QTest::mouseClick(cancelButton, Qt::LeftButton);
        scheduler.runDue();
    }
    bool runUntilClosed(std::int64_t limitMs) {
        return scheduler.advanceUntil([this] { return !window.isVisible(); }, limitMs);
    }
    std::vector<std::uint8_t> sent(std::size_t from = 0) const {
        return lineBytes(driver.sentToRadio(), from);
    }
    // Radio off, boot line off, port closed: what every close leaves.
    bool switchedOff() const {
        return radio.dtrSet() && radio.rtsSet() && !driver.isOpen() && !port.isOpen();
    }
    // Stopped with nothing left to do but Cancel: no step of either sequence is due.
    bool onlyCancelOffered() const {
        return window.isVisible() && cancelButton->isVisible() && !okButton->isVisible() &&
               !engine.bootTimer().enabled() && !engine.pageTimer().enabled();
    }
};

}  // namespace programmingtest
