#pragma once

#include <QString>

namespace programmer {

// What the radio communication window reads from the main window: the port when it is
// shown, the object file and the retain option when OK starts the page write. Nothing is
// passed at the call; the window asks when it needs the value.
class RunSettings {
public:
    virtual ~RunSettings() = default;
    virtual QString PortName() const = 0;
    // Bare file name, opened relative to the current directory.
    virtual QString ProgramFile() const = 0;
    // The check mark of "Retain User Programming Info".
    virtual bool RetainUserProgramming() const = 0;
};

// A plain holder for tests and for batch use.
class FixedRunSettings : public RunSettings {
public:
    QString PortName() const override { return portName; }
    QString ProgramFile() const override { return programFile; }
    bool RetainUserProgramming() const override { return retain; }

    QString portName = QStringLiteral("COM1");
    QString programFile;
    bool retain = true;
};

}  // namespace programmer
