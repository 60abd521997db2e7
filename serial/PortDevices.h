#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

#include "serial/CommDriver.h"
#include "serial/DeviceLookup.h"

namespace serial {

// What the port names COM1 to COM4 open. A technician's cable hangs on a USB adapter more
// often than on a built-in port, so each name may be given a device: by the run's own
// command line first, else by the environment variable VORLIX_COMn, else by the key COMn in
// section [Devices] of the settings file, else the machine's own port (/dev/ttyS0 to
// /dev/ttyS3; COM1 to COM4 on Windows). The environment and the settings file are read
// afresh at each question, so what was chosen a moment ago is what opens now.
//
// [Devices] follows the settings file's rules (names without regard to case, values as
// written); an empty value counts as none. It is written only by storeDevice(), when the user
// chooses a device; an older copy of the program never reads it.
class PortDevices {
public:
    // The only port names, in order.
    static const QStringList& portNames();
    // The place of a port name among them (0 for COM1); -1 for a name that is none.
    static int portIndex(const QString& name);
    static bool isPortName(const QString& name) { return portIndex(name) >= 0; }
    // The environment variable that names a port's device ("VORLIX_COM1").
    static QString environmentVariable(const QString& portName);
    // The machine's own device for a port name; empty for a name that is no port.
    static QString platformDevice(const QString& portName);
    // What a source is called where the user reads it ("environment variable VORLIX_COM1").
    static QString describe(const PortDevice& device);
    // The port as the user knows it: a device the command line named is called by its own
    // path (the port name it is opened under then means nothing to the user), any other by
    // its port name.
    static QString shownName(const PortDevice& device);
    // The line that tells the user which device a port opened and why the open failed, the
    // driver's reason for it being the system's words: "COM1 is /dev/ttyUSB0 (settings
    // file): the device does not exist", "/dev/ttyUSB1: the device is in use by another
    // program".
    static QString openFailureText(const PortDevice& device, CommError::Code code,
                                   const QString& reason = {});

    // iniFileName: the settings file whose [Devices] is read; empty for none.
    explicit PortDevices(QString iniFileName = {});

    const QString& iniFileName() const { return m_iniFileName; }

    // The device portName opens now, and why; nothing for a name that is no port ("COM7",
    // "com1").
    std::optional<PortDevice> find(const QString& name) const;
    // COM1 to COM4, in order.
    std::vector<PortDevice> all() const;

    // The run's own device: portName opens device, whatever the environment and the settings
    // file say. An empty device takes it back.
    void setCommandLineDevice(const QString& portName, const QString& device);

    // Writes portName=device into [Devices] at once, exactly as given; throws
    // platform::IniWriteError ("Unable to write to <file>") when the write is refused.
    void storeDevice(const QString& portName, const QString& device) const;

    // The lookup a driver is handed: a copy of this object, so it keeps what was set so far
    // and reads the environment and the settings file at each open.
    DeviceLookup lookup() const;

private:
    QString m_iniFileName;
    std::array<QString, 4> m_commandLine;
};

}  // namespace serial
