#pragma once

#include <QString>

namespace loader {

// What a programming run reads from whoever owns the choices (the main window, batch mode):
// the port when the run starts, the object file and the retain option when the page write
// starts. Nothing is passed at the call; the engine asks when it needs the value. The object
// file and "boot.obj" are read from the object file's folder.
class RunSettings {
public:
    virtual ~RunSettings() = default;
    virtual QString portName() const = 0;
    // Bare file name, read from programFolder().
    virtual QString programFile() const = 0;
    // The folder the object file was chosen in, where "boot.obj" lies beside it.
    virtual QString programFolder() const = 0;
    // Whether the pages of the user's own programming are left out.
    virtual bool retainUserProgramming() const = 0;
};

// A plain holder for tests and for batch use.
class FixedRunSettings : public RunSettings {
public:
    QString portName() const override { return port; }
    QString programFile() const override { return file; }
    QString programFolder() const override { return folder; }
    bool retainUserProgramming() const override { return retain; }

    QString port = QStringLiteral("COM1");
    QString file;
    QString folder;
    bool retain = true;
};

}  // namespace loader
