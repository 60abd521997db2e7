/*
 * Builds the plain-text report of serial devices and of what each port name opens. devicesToShow
 * merges the system's list with the devices that only a port name leads to, and gives each of the
 * latter a description made from whatItIs and the names that open it. portListing then prints that
 * merged list through details, followed by one line for each port. Nothing is kept between calls:
 * both public functions work from the device list the caller passes in, so one call describes one
 * snapshot.
 */
#include "PortListing.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>

#include "platform/RegularFile.h"
#include "serial/DeviceNames.h"

namespace programmer {

namespace {

// What is known of a device that the system does not list, without opening it.
QString whatItIs(const QString& path) {
    using Kind = platform::RegularFile::Kind;
    const QFileInfo info(path);
    // Resolves every link on the way, so a link of the user's own is judged by where it ends. The
    // result is empty when the path leads to nothing that exists.
    const QString target = info.canonicalFilePath();
    QString kind;
    switch (platform::RegularFile::inspect(path).kind()) {
        case Kind::Missing:
            return QStringLiteral("missing");
        case Kind::Device:
            kind = target.startsWith(QLatin1String("/dev/pts/")) ? QStringLiteral("pseudo-terminal")
                                                                 : QStringLiteral("device");
            break;
        case Kind::Regular:
            kind = QStringLiteral("file, no device");
            break;
        case Kind::Directory:
            kind = QStringLiteral("folder, no device");
            break;
        case Kind::Fifo:
            kind = QStringLiteral("FIFO, no device");
            break;
        case Kind::Socket:
            kind = QStringLiteral("socket, no device");
            break;
        case Kind::SymlinkLoop:
            return QStringLiteral("symbolic links in a loop");
        case Kind::Refused:
            kind = QStringLiteral("not to be looked at");
            break;
    }
    // Only a link that resolves gets the prefix: a link to /dev/pts/3 that inspect reports as a
    // device reads "link to /dev/pts/3, pseudo-terminal".
    if (info.isSymLink() && !target.isEmpty() && target != path) {
        return QStringLiteral("link to %1, %2").arg(target, kind);
    }
    return kind;
}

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

std::vector<ShownDevice> devicesToShow(const std::vector<serial::PortDevice>& opened,
                                       const std::vector<serial::SerialDeviceInfo>& found) {
    std::vector<ShownDevice> out;
    for (const serial::SerialDeviceInfo& d : found) {
        out.push_back({d, false});
    }
    // Each device once, with every port name that opens it.
    std::vector<std::pair<QString, QStringList>> unlisted;
    for (const serial::PortDevice& p : opened) {
        // Listed devices are already in the result, and an empty path names nothing to show.
        if (p.source == serial::DeviceSource::Default || p.device.isEmpty() ||
            serial::findListedDevice(p.device, found)) {
            continue;
        }
        // A linear search through a vector keeps the devices in the order the ports first name
        // them, which a sorted map would lose. The path shown is the spelling of the first port.
        auto same = std::find_if(unlisted.begin(), unlisted.end(), [&](const auto& u) {
            return serial::DeviceNames::sameName(u.first, p.device);
        });
        if (same == unlisted.end()) {
            unlisted.push_back({p.device, {p.portName}});
        } else {
            same->second << p.portName;
        }
    }
    for (const auto& [path, names] : unlisted) {
        // One name gives "COM2 opens it"; COM1, COM2 and COM4 give "COM1, COM2 and COM4 open it".
        const QString opens =
            names.size() == 1
                ? QStringLiteral("%1 opens it").arg(names.front())
                : QStringLiteral("%1 and %2 open it")
                      .arg(names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.back());
        ShownDevice shown;
        shown.info.path = path;
        shown.info.description = QStringLiteral("%1 (%2)").arg(whatItIs(path), opens);
        shown.missing = !serial::devicePresent(path, found);
        out.push_back(shown);
    }
    return out;
}

QString portListing(const serial::PortDevices& ports,
                    const std::vector<serial::SerialDeviceInfo>& found) {
    const std::vector<serial::PortDevice> opened = ports.all();
    const std::vector<ShownDevice> shown = devicesToShow(opened, found);
    qsizetype width = 0;
    for (const auto& d : shown) {
        width = std::max(width, d.info.path.size());
    }
    // Measuring the ports' devices too gives both blocks one column width. With /dev/ttyS0 and
    // /dev/ttyUSB0 it is 12, so the shorter path gets two spaces of padding.
    for (const auto& p : opened) {
        width = std::max(width, p.device.size());
    }

    QString out = QStringLiteral("Serial devices found:\n");
    if (shown.empty()) {
        out += QStringLiteral("  none\n");
    }
    for (const auto& s : shown) {
        const serial::SerialDeviceInfo& d = s.info;
        const QString more = details(d);
        // A device without details is printed unpadded, so its line has no trailing spaces.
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
        // The three texts go in through one arg call, so a percent sign in a device path is not
        // taken for a placeholder.
        out += QStringLiteral("  %1  %2  %3\n").arg(p.portName, p.device.leftJustified(width), why);
    }
    return out;
}

}  // namespace programmer
