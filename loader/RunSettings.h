#pragma once

#include <QString>

namespace loader {

// What a programming run reads from whoever owns the choices (the main window, batch mode):
// the port when the run starts, the object file and the retain option when the page write
// starts. Nothing is passed at the call; the engine asks when it needs the value.
class RunSettings {
public:
    virtual ~RunSettings() = default;
    virtual QString portName() const = 0;
    // Bare file name, opened relative to the current directory.
    virtual QString programFile() const = 0;
    // Whether the pages of the user's own programming are left out.
    virtual bool retainUserProgramming() const = 0;
};

// A plain holder for tests and for batch use.
class FixedRunSettings : public RunSettings {
public:
    QString portName() const override { return port; }
    QString programFile() const override { return file; }
    bool retainUserProgramming() const override { return retain; }

    QString port = QStringLiteral("COM1");
    QString file;
    bool retain = true;
};

}  // namespace loader
