#pragma once

// The simulated radio program as the end-to-end tests run it: started as a child process,
// its first line is the pseudo-terminal it serves.
#include <QString>
#include <QStringList>

#include "tests/ProgramRun.h"

namespace testing {

inline const QString kSimulatorPath = QStringLiteral(VORLIX_BINARY_DIR "/radiosim/vorlix-sim");

class Simulator {
public:
    // Its environment, folder or readers, before it starts.
    ProgramRun& program() { return m_run; }

    // Starts it with args: the device it serves, or empty (and the test failed) when it did not
    // start or named none.
    QString start(const QStringList& args = {}, int deadlineMs = kStartDeadlineMs,
                  CallSite at = CallSite::here()) {
        m_run.setArguments(args);
        if (!m_run.start(at)) {
            return {};
        }
        m_device = m_run.firstLine(deadlineMs, at);
        return m_device;
    }
    const QString& device() const { return m_device; }

    // Ends it as a technician does, with SIGTERM, once it has written its report.
    ProgramResult stop(int deadlineMs = kStartDeadlineMs, CallSite at = CallSite::here()) {
        m_run.terminate();
        return m_run.finish(deadlineMs, at);
    }

private:
    ProgramRun m_run{kSimulatorPath};
    QString m_device;
};

}  // namespace testing
