/*
 * Answers the port name questions for systems where a device is a path: names pass through
 * unchanged and compare exactly, and only onePort consults the file system.
 */
#include "DeviceNames.h"

#include <QDir>
#include <QFileInfo>

namespace serial {

Qt::CaseSensitivity DeviceNames::portNameCase() {
    return Qt::CaseSensitive;
}

QString DeviceNames::machineDevice(int n) {
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

QString DeviceNames::listedDevice(const QString& systemName) {
    return systemName;
}

QString DeviceNames::openPath(const QString& device) {
    return device;
}

bool DeviceNames::isDevice(const QString& name) {
    return QDir::isAbsolutePath(name);
}

bool DeviceNames::onePort(const QString& a, const QString& b) {
    // A link names the adapter whichever ttyUSB number it got this time.
    const QString target = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; without the first test, two
    // missing devices would count as one port.
    return !target.isEmpty() && QFileInfo(b).canonicalFilePath() == target;
}

bool DeviceNames::sameName(const QString& a, const QString& b) {
    return a == b;
}

QString DeviceNames::withoutNamespace(const QString& device) {
    return device;
}

}  // namespace serial
