/*
 * Matches a port path against the caller's device list, by exact text first and then by what the
 * platform counts as the same port, and formats USB ids for display.
 */
#include "SerialDeviceList.h"

#include <QFileInfo>

namespace serial {

// The result points into devices, so it is valid only while that vector lives and is not changed.
const SerialDeviceInfo* findListedDevice(const QString& path,
                                         const std::vector<SerialDeviceInfo>& devices) {
    for (const SerialDeviceInfo& d : devices) {
        if (d.path == path) {
            return &d;
        }
    }
#ifdef Q_OS_WIN
    // COM7 and \\.\COM7 (in any case) are one port.
    const auto portOf = [](QString p) {
        if (p.startsWith(QLatin1String("\\\\.\\"))) {
            p.remove(0, 4);
        }
        return p.toUpper();
    };
    for (const SerialDeviceInfo& d : devices) {
        if (portOf(d.path) == portOf(path)) {
            return &d;
        }
    }
    return nullptr;
#endif
    // A link names the adapter whichever ttyUSB number it got this time.
    const QString target = QFileInfo(path).canonicalFilePath();
    // Empty when path does not exist. Without this return it would equal the empty canonical path
    // of a listed device that has vanished.
    if (target.isEmpty()) {
        return nullptr;
    }
    for (const SerialDeviceInfo& d : devices) {
        if (QFileInfo(d.path).canonicalFilePath() == target) {
            return &d;
        }
    }
    return nullptr;
}

bool devicePresent(const QString& path, const std::vector<SerialDeviceInfo>& devices) {
    return !path.isEmpty() && (findListedDevice(path, devices) || QFileInfo::exists(path));
}

QString usbIds(const SerialDeviceInfo& device) {
    if (!device.vendorId && !device.productId) {
        return {};
    }
    auto hex = [](const std::optional<quint16>& id) {
        // Zero-padded to four digits: vendor 0x0403 with no product gives "0403:?".
        return id ? QStringLiteral("%1").arg(*id, 4, 16, QLatin1Char('0')) : QStringLiteral("?");
    };
    return hex(device.vendorId) + QLatin1Char(':') + hex(device.productId);
}

}  // namespace serial
