#pragma once

// The programming engine as the programs build it, on virtual time, talking through the port
// object and the fault-injecting driver to the simulated radio, with its files in a folder of
// its own that its settings name: the one rig of the tests of the engine, alone or with a
// window in front of it. What the test sees of the engine is what it tells of its state; what
// the radio got is on the line and in its flash.

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "loader/ProgrammingEngine.h"
#include "loader/RunSettings.h"
#include "platform/RecordingDialogs.h"
#include "platform/VirtualScheduler.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"
#include "serial/SerialPort.h"
#include "tests/FaultyDriver.h"
#include "tests/image/HexRecords.h"

namespace enginetest {

// Intel HEX text of the given bytes from address base on, in records of 16 bytes.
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

// The engine on the simulated radio, its object file RADIO.OBJ with the user's range not
// retained, and boot.obj holding bootCode(). A view that stands in front of it is made by the
// rig that adds it, which then calls startUp().
struct EngineRig {
    platform::RecordingDialogs dialogs{QStringLiteral("RadLoad")};
    platform::VirtualScheduler scheduler{&dialogs};
    radiosim::RadioModel radio;
    radiosim::SimulatedDriver driver{scheduler, radio};
    testing::FaultyDriver faults{driver};
    serial::SerialPort port{faults};
    loader::FixedRunSettings settings;
    loader::ProgrammingEngine engine{scheduler, port, settings};
    QTemporaryDir dir;

    EngineRig() {
        settings.folder = dir.path();
        settings.file = QStringLiteral("RADIO.OBJ");
        settings.retain = false;
        writeFile("boot.obj", hexFile(bootCode()));
    }
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // The engine is made at program start, a while before the first run: the time that
    // passes before the test begins.
    void startUp(std::int64_t ms) { scheduler.advance(ms); }

    void writeFile(const QString& name, const std::string& text) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    // What the PC has sent the radio, from byte from on.
    std::vector<std::uint8_t> sent(std::size_t from = 0) const {
        return lineBytes(driver.sentToRadio(), from);
    }
    // Radio off, boot line off, port closed: what every end of a run leaves.
    bool switchedOff() const {
        return radio.dtrSet() && radio.rtsSet() && !driver.isOpen() && !port.isOpen();
    }
};

}  // namespace enginetest
