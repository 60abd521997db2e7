#pragma once

// The panel on virtual time, its driver calls noted on the way to the simulated radio.
#include <QApplication>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <vector>

#include "PanelControls.h"
#include "SpyDriver.h"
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
    SpyDriver line{faults};
    platform::Platform platform{clock, dialogs};
    std::unique_ptr<KeypadPanel> panel;
    // What the port names open, for the caption and the status line; none unless a test
    // sets it.
    const serial::PortDevices* devices = nullptr;

    Bench() { clock.setReporter(&dialogs); }

    KeypadPanel& start(const QStringList& args = {}) {
        panel = std::make_unique<KeypadPanel>(platform, line, args, devices);
        panel->show();
        return *panel;
    }
    // Started, with the start-up's refresh and read-back over and forgotten; the clock at 1 s.
    KeypadPanel& started() {
        start();
        clock.advance(1000);
        line.clear();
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
    QStringList escapes() const { return line.calls.filter(QStringLiteral("Escape")); }
};

using Times = std::vector<double>;

}  // namespace kptest
