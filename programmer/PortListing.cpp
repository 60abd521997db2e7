#include "PortListing.h"

#include <QStringList>
#include <algorithm>

namespace programmer {

namespace {

QString details(const serial::SerialDeviceInfo& d) {
    QStringList fields;
    for (const QString& text : {d.description, d.manufacturer}) {
        if (!text.isEmpty()) {
            fields << text;
        }
    }
    if (!d.serialNumber.isEmpty()) {
        fields << QStringLiteral("serial number %1").arg(d.serialNumber);
    }
    if (const QString ids = serial::usbIds(d); !ids.isEmpty()) {
        fields << QStringLiteral("USB %1").arg(ids);
    }
    return fields.join(QStringLiteral(", "));
}

}  // namespace

QString portListing(const serial::PortDevices& ports,
                    const std::vector<serial::SerialDeviceInfo>& found) {
    const std::vector<serial::PortDevice> opened = ports.all();
    qsizetype width = 0;
    for (const auto& d : found) {
        width = std::max(width, d.path.size());
    }
    for (const auto& p : opened) {
        width = std::max(width, p.device.size());
    }

    QString out = QStringLiteral("Serial devices found:\n");
    if (found.empty()) {
        out += QStringLiteral("  none\n");
    }
    for (const auto& d : found) {
        const QString more = details(d);
        out +=
            QStringLiteral("  ") +
            (more.isEmpty() ? d.path : d.path.leftJustified(width) + QStringLiteral("  ") + more) +
            QLatin1Char('\n');
    }
    out += QStringLiteral("Ports:\n");
    for (const auto& p : opened) {
        QString why = serial::PortDevices::describe(p);
        if (!serial::devicePresent(p.device, found)) {
            why += QStringLiteral("; missing");
        }
        out += QStringLiteral("  %1  %2  %3\n").arg(p.portName, p.device.leftJustified(width), why);
    }
    return out;
}

}  // namespace programmer
