#pragma once

#include <QString>
#include <QtGlobal>

namespace serial {

// This system's rules for the names of its serial ports, in this one place: the machine's own
// devices of COM1 to COM4, how port names compare, what the system opens for a name, which
// names given for a port are a device of their own, and which names are one port. On Linux a
// device is a path (/dev/ttyS0, /dev/serial/by-id/...); on Windows a port is a COM number,
// opened in the device namespace (COM7 is \\.\COM7; COM10 and above open only so).
class DeviceNames {
public:
    // How a port name that the user types (radload --port) compares with COM1 to COM4: on
    // Windows in any case, as Windows writes its port names ("com1" is COM1); on Linux exactly.
    // The port names kept in the settings file and the port object, the Port dialog and
    // KEYPANEL's first argument take the four names exactly, on both systems.
    static Qt::CaseSensitivity portNameCase();
    // The machine's own device of the port COMn: /dev/ttyS0 for COM1 on Linux, \\.\COM1 on
    // Windows.
    static QString machineDevice(int n);
    // The device of a port that the system lists by its own name: Windows's COM7 is \\.\COM7;
    // Linux lists its devices by their paths.
    static QString listedDevice(const QString& systemName);
    // What the system opens for the device a port is given: on Windows COM7 (in any case) is
    // \\.\COM7; any other name, and every name on Linux, as it is.
    static QString openPath(const QString& device);
    // Whether a name given for a port (radload --port) is a device of its own rather than one
    // of the port names: an absolute path; on Windows also another COM number ("COM7") and a
    // name in the device namespace ("\\.\COM12").
    static bool isDevice(const QString& name);
    // Whether two names of devices are one port: on Linux two paths that lead to the same
    // device (a link in /dev/serial/by-id/ and the ttyUSB it names); on Windows COM7 and
    // \\.\COM7, in any case.
    static bool onePort(const QString& a, const QString& b);
    // Whether two names the user gives for devices (radload --port, [Devices]) are one name as
    // the system reads names: on Linux the same text; on Windows in any case, in and out of the
    // device namespace (COM7, com7 and \\.\COM7 are one name).
    static bool sameName(const QString& a, const QString& b);
    // A device's name without the system's namespace, as the user calls the port: on Windows
    // \\.\COM30 is COM30; on Linux every name as it is.
    static QString withoutNamespace(const QString& device);
};

}  // namespace serial
