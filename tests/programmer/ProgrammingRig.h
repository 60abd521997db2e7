#pragma once

// The radio communication window on the engine's rig: the engine on virtual time, talking
// through the port object to the simulated radio, with its files in a folder of its own, and
// the window in front of it as the program builds them. The tests reach the window only as
// the user does (its controls, found by their object names) and the engine only through what
// it tells of its state.

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <cstdint>

#include "programmer/ProgrammingWindow.h"
#include "serial/CommDriver.h"
#include "tests/loader/EngineRig.h"

namespace programmingtest {

using namespace enginetest;
using platform::ms;
using platform::TimeNs;
using serial::kByteTimeNs;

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

struct Rig : enginetest::EngineRig {
    programmer::ProgrammingWindow window{dialogs, engine};

    QLabel* const statusLabel = control<QLabel>(window, "statusLabel");
    QProgressBar* const progressBar = control<QProgressBar>(window, "progressBar");
    QPushButton* const okButton = control<QPushButton>(window, "okButton");
    QPushButton* const cancelButton = control<QPushButton>(window, "cancelButton");

    Rig() { startUp(1000); }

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
    // Stopped with nothing left to do but Cancel: no step of either sequence is due.
    bool onlyCancelOffered() const {
        return window.isVisible() && cancelButton->isVisible() && !okButton->isVisible() &&
               !engine.bootTimer().enabled() && !engine.pageTimer().enabled();
    }
};

}  // namespace programmingtest
