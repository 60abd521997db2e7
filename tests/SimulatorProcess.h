#pragma once

// The simulated radio program as the end-to-end tests run it: started as a child process,
// its first line is the pseudo-terminal it serves.
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing {

inline const QString kSimulatorPath = QStringLiteral(VORLIX_BINARY_DIR "/radiosim/vorlix-sim");

// The first line the process writes, waiting for it up to deadlineMs; empty when none came.
inline QString firstLine(QProcess& process, int deadlineMs) {
    QElapsedTimer waited;
    waited.start();
    while (!process.canReadLine() && waited.elapsed() < deadlineMs &&
           process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
    }
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

// Starts the simulator with args; the device it serves, or empty when it did not start.
inline QString startSimulator(QProcess& sim, const QStringList& args, int deadlineMs = 15000) {
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(kSimulatorPath, args);
    if (!sim.waitForStarted(deadlineMs)) {
        return {};
    }
    return firstLine(sim, deadlineMs);
}

}  // namespace testing
