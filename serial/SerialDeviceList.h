#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace serial {

// One serial device of the machine as the system describes it; a text it does not know is
// empty, a USB number it does not know absent.
struct SerialDeviceInfo {
    QString path;  // the device to open: /dev/ttyUSB0, /dev/ttyS0
    QString description;
    QString manufacturer;
    QString serialNumber;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
};

// The serial devices the machine has now. The windows and the port listing ask through this,
// so a test hands them a fixed list.
class SerialDeviceList {
public:
    virtual ~SerialDeviceList() = default;
    virtual std::vector<SerialDeviceInfo> devices() const = 0;
};

// The listed device that path opens: the same name, or the device a link such as
// /dev/serial/by-id/... leads to; nullptr for none.
const SerialDeviceInfo* findListedDevice(const QString& path,
                                         const std::vector<SerialDeviceInfo>& devices);
// Whether path is there to be opened now: a listed device, or any other file that exists (a
// pseudo-terminal is never listed). A device that is not is shown as missing.
bool devicePresent(const QString& path, const std::vector<SerialDeviceInfo>& devices);
// The USB vendor and product as four hexadecimal digits each ("0403:6001"); empty when the
// system knows neither.
QString usbIds(const SerialDeviceInfo& device);

}  // namespace serial
