#include "SerialDeviceList.h"

#include <QFileInfo>

#include "serial/DeviceNames.h"

namespace serial {

const SerialDeviceInfo* findListedDevice(const QString& path,
                                         const std::vector<SerialDeviceInfo>& devices) {
    for (const SerialDeviceInfo& d : devices) {
        if (d.path == path) {
            return &d;
        }
    }
    for (const SerialDeviceInfo& d : devices) {
        if (DeviceNames::onePort(path, d.path)) {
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
