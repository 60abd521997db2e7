#include "DeviceNames.h"

#include <QDir>
#include <algorithm>

#include "serial/PortDevices.h"

namespace serial {

namespace {

// The device namespace, where every port opens: \\.\COM7.
const QString kDeviceNamespace = QStringLiteral("\\\\.\\");

// COM and a number: a port's own name, in any case ("COMPORT" is none).
bool isComName(const QString& name) {
    return name.size() > 3 && name.startsWith(QLatin1String("COM"), Qt::CaseInsensitive) &&
           std::all_of(name.begin() + 3, name.end(), [](QChar c) { return c.isDigit(); });
}

// The name a port has in and out of the device namespace, in capitals: \\.\com7 and COM7 are
// COM7.
QString portOf(QString name) {
    if (name.startsWith(kDeviceNamespace)) {
        name.remove(0, kDeviceNamespace.size());
    }
    return name.toUpper();
}

}  // namespace

Qt::CaseSensitivity DeviceNames::portNameCase() {
    return Qt::CaseInsensitive;
}

QString DeviceNames::machineDevice(int n) {
    return kDeviceNamespace + QStringLiteral("COM%1").arg(n);
}

QString DeviceNames::listedDevice(const QString& systemName) {
    return kDeviceNamespace + systemName;
}

QString DeviceNames::openPath(const QString& device) {
    if (device.startsWith(QLatin1String("\\\\"))) {
        return device;
    }
    // COM1 to COM9 open by their names too; COM10 and above only in the device namespace.
    return isComName(device) ? kDeviceNamespace + device.toUpper() : device;
}

bool DeviceNames::isDevice(const QString& name) {
    // COM1 to COM4, in any case, are the port names, whose devices the settings may choose;
    // another COM number, and a name in the device namespace, is a device of its own. Any other
    // name that starts with COM ("COMPORT") would open a file of that name: it is none.
    if (name.startsWith(kDeviceNamespace)) {
        return true;
    }
    if (isComName(name)) {
        return !PortDevices::portNames().contains(name, portNameCase());
    }
    return QDir::isAbsolutePath(name);
}

bool DeviceNames::onePort(const QString& a, const QString& b) {
    return portOf(a) == portOf(b);
}

bool DeviceNames::sameName(const QString& a, const QString& b) {
    return portOf(a) == portOf(b);
}

QString DeviceNames::withoutNamespace(const QString& device) {
    return device.startsWith(kDeviceNamespace) ? device.mid(kDeviceNamespace.size()) : device;
}

}  // namespace serial
