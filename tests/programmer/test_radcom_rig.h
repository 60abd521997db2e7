#pragma once

// The radio communication window on virtual time, talking through the port object to the
// simulated radio, with its files in a folder of its own that is the current directory.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Platform.h"
#include "platform/RecordingDialogs.h"
#include "platform/VirtualScheduler.h"
#include "programmer/Radcom.h"
#include "programmer/RunSettings.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"
#include "serial/CommDriver.h"
#include "serial/Sci.h"
#include "tests/image/HexRecords.h"

namespace radcomtest {

using platform::ms;
using platform::TimeNs;
using serial::kByteTimeNs;

// Intel HEX text of the given bytes from address 0 on, in records of 16 bytes.
inline std::string HexFile(const std::vector<std::uint8_t>& bytes, std::uint16_t base = 0,
                           bool endOfFile = true) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 16) {
        const std::size_t n = std::min<std::size_t>(16, bytes.size() - i);
        text += hexrec::Data(static_cast<std::uint16_t>(base + i),
                             std::vector<std::uint8_t>(bytes.begin() + i, bytes.begin() + i + n));
        text += "\r\n";
    }
    if (endOfFile) {
        text += hexrec::EndOfFile() + "\r\n";
    }
    return text;
}

// A boot code that is no pattern the radio could fake: every byte differs from its neighbours.
inline std::vector<std::uint8_t> BootCode() {
    std::vector<std::uint8_t> code(770);
    for (std::size_t i = 0; i < code.size(); ++i) {
        code[i] = static_cast<std::uint8_t>(i * 7 + i / 256 + 3);
    }
    return code;
}

inline std::vector<std::uint8_t> Bytes(const std::vector<radiosim::SimulatedDriver::LineByte>& v,
                                       std::size_t from = 0) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = from; i < v.size(); ++i) {
        out.push_back(v[i].byte);
    }
    return out;
}

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// What the PC sends from the wake-up to the end of the boot code.
inline std::vector<std::uint8_t> BootExchange(const std::vector<std::uint8_t>& code) {
    std::vector<std::uint8_t> sync{0xFF};
    for (std::uint8_t b = 0; b < 16; ++b) {
        sync.push_back(b);
    }
    return Concat({{0x41}, sync, {0x02, 0x00, 0x00, 0x03}, {0xFF}, code});
}

struct Rig {
    platform::RecordingDialogs dialogs{QStringLiteral("RadLoad")};
    platform::VirtualScheduler scheduler{&dialogs};
    platform::Platform platform{scheduler, dialogs};
    radiosim::RadioModel radio;
    radiosim::SimulatedDriver driver{scheduler, radio};
    serial::TSerial serial{driver, dialogs};
    programmer::FixedRunSettings settings;
    QTemporaryDir dir;
    QString oldCwd = QDir::currentPath();
    std::unique_ptr<programmer::TRadComForm> form;

    Rig() {
        QDir::setCurrent(dir.path());
        settings.programFile = QStringLiteral("RADIO.OBJ");
        settings.retain = false;
        form = std::make_unique<programmer::TRadComForm>(platform, serial, settings);
        // The window is created at program start; its first tick finds nothing to do.
        scheduler.advance(1000);
        WriteFile("boot.obj", HexFile(BootCode()));
    }
    ~Rig() {
        form.reset();
        QDir::setCurrent(oldCwd);
    }

    void WriteFile(const QString& name, const std::string& text) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), static_cast<qint64>(text.size()));
    }
    void WriteFixture(const QString& fixture, const QString& as) {
        QFile::remove(dir.filePath(as));
        QVERIFY(
            QFile::copy(QStringLiteral(VORLIX_TEST_DIR "/fixtures/") + fixture, dir.filePath(as)));
    }

    // Shows the window as the Program command does; the time it was shown.
    TimeNs Show() {
        form->show();
        return scheduler.now();
    }
    bool Ready() const {
        return form->isVisible() && form->Label1->text() == QStringLiteral("Ready for Programming");
    }
    bool ShowUntilReady() {
        Show();
        return scheduler.advanceUntil([this] { return Ready(); }, 5000);
    }
    // Presses OK as the user does.
    void PressOk() { QTest::mouseClick(form->BitBtn1, Qt::LeftButton); }
    void PressCancel() {
        QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
        scheduler.runDue();
    }
    bool RunUntilClosed(std::int64_t limitMs) {
        return scheduler.advanceUntil([this] { return !form->isVisible(); }, limitMs);
    }
    std::vector<std::uint8_t> Sent(std::size_t from = 0) const {
        return Bytes(driver.sentToRadio(), from);
    }
    // Radio off, boot line off, port closed: what every close leaves.
    bool SwitchedOff() const {
        return radio.dtrSet() && radio.rtsSet() && !driver.isOpen() && !serial.IsOpen();
    }
    bool OnlyCancelOffered() const {
        return form->isVisible() && form->BitBtn2->isVisible() && !form->BitBtn1->isVisible() &&
               !form->Timer1.enabled() && !form->Timer3.enabled();
    }
};

}  // namespace radcomtest
