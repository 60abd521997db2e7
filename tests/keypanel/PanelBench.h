#pragma once

// The panel on virtual time, its driver calls noted on the way to the simulated radio by the
// fault driver, whose log is the tests' view of them ("openComm COM1 512 512",
// "writeComm 1 44", "escapeCommFunction 1 5", ...).
#include <QApplication>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "PanelControls.h"
#include "keypanel/KeypadPanel.h"
#include "platform/Dialogs.h"
#include "platform/RecordingDialogs.h"
#include "platform/VirtualScheduler.h"
#include "radiosim/RadioModel.h"
#include "radiosim/SimulatedDriver.h"
#include "tests/FaultyDriver.h"

namespace kptest {

using radiosim::SimulatedDriver;

// A display line as the read-back hands it over: the characters read, then spaces to 51.
inline QString shown(const QString& text) {
    return text.leftJustified(KeypadPanel::kDisplayBufferSize, QLatin1Char(' '));
}
inline const QString kBlank = shown(QString());

struct Bench {
    platform::VirtualScheduler clock;
    platform::RecordingDialogs dialogs{QStringLiteral("Remote")};
    radiosim::RadioModel radio;
    SimulatedDriver sim{clock, radio};
    testing::FaultyDriver faults{sim};
    platform::Platform platform{clock, dialogs};
    std::unique_ptr<KeypadPanel> panel;
    // What the port names open, for the caption and the status line; none unless a test
    // sets it.
    const serial::PortDevices* devices = nullptr;

    Bench() { clock.setReporter(&dialogs); }

    KeypadPanel& start(const QStringList& args = {}) {
        panel = std::make_unique<KeypadPanel>(platform, faults, args, devices);
        panel->show();
        return *panel;
    }
    // Started, with the start-up's refresh and read-back over and forgotten; the clock at 1 s.
    KeypadPanel& started() {
        start();
        clock.advance(1000);
        forgetCalls();
        return *panel;
    }

    PanelControls ui() const { return PanelControls(*panel); }
    void click(int number) { QTest::mouseClick(panel->key(number), Qt::LeftButton); }
    void choose(QRadioButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }

    // When the read-backs read the port (each reads twice), in ms.
    std::vector<double> readTimes() const {
        std::vector<double> at;
        for (const platform::TimeNs t : faults.times(testing::FaultyDriver::Call::ReadComm)) {
            at.push_back(t / 1e6);
        }
        return at;
    }
    QString radioLine(int n) const {
        return QString::fromLatin1(radio.displayText().substr(28 * n, 28).c_str());
    }
    // The driver calls since the start, or since forgetCalls(), as the fault driver logs
    // them; the switching of the lines among them; each byte the panel queued, and when, in
    // ms. The read-backs' times above count from the start whatever was forgotten.
    QStringList calls() const {
        QStringList out;
        for (const auto& r : recent()) {
            out << r.text;
        }
        return out;
    }
    QStringList escapes() const {
        return calls().filter(QRegularExpression(QStringLiteral("^escapeCommFunction ")));
    }
    QString sentText() const {
        QString out;
        for (const auto& r : recent()) {
            out += QString::fromLatin1(r.bytes);
        }
        return out;
    }
    std::vector<double> sentTimes() const {
        std::vector<double> at;
        for (const auto& r : recent()) {
            at.insert(at.end(), static_cast<std::size_t>(r.bytes.size()), r.at / 1e6);
        }
        return at;
    }
    void forgetCalls() { m_forgotten = faults.records().size(); }

private:
    std::vector<testing::FaultyDriver::Record> recent() const {
        const auto& all = faults.records();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(m_forgotten, all.size())),
                all.end()};
    }
    std::size_t m_forgotten = 0;
};

using Times = std::vector<double>;

}  // namespace kptest
