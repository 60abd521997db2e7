#include "SystemDeviceList.h"

// The ports Windows has now: every value of HARDWARE\DEVICEMAP\SERIALCOMM is a port name
// (COM1, COM7, ...) that a driver put there while its device is present. The friendly name
// ("USB Serial Port (COM7)") and the maker come from the Ports class of the device manager,
// where the device is one; a port without one (a virtual port) is listed with its name alone.
#include <windows.h>
// After windows.h.
#include <devguid.h>
#include <setupapi.h>

#include <QMap>
#include <QRegularExpression>
#include <algorithm>

#include "serial/DeviceNames.h"

namespace serial {

namespace {

// Port name -> its value name in SERIALCOMM (\Device\Serial0, \Device\VCP0, ...).
QMap<QString, QString> registryPorts() {
    QMap<QString, QString> ports;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                        &key) != ERROR_SUCCESS) {
        return ports;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t data[256];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        const LONG r = ::RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                       reinterpret_cast<BYTE*>(data), &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (r != ERROR_SUCCESS || type != REG_SZ) {
            continue;
        }
        const int chars = static_cast<int>(dataBytes / sizeof(wchar_t));
        const QString port = QString::fromWCharArray(data, chars).section(QChar(0), 0, 0).trimmed();
        if (!port.isEmpty()) {
            ports.insert(port, QString::fromWCharArray(name, static_cast<int>(nameLength)));
        }
    }
    ::RegCloseKey(key);
    return ports;
}

QString deviceProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property) {
    wchar_t text[512];
    DWORD type = 0;
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type,
                                             reinterpret_cast<BYTE*>(text), sizeof text - 2,
                                             nullptr) ||
        type != REG_SZ) {
        return {};
    }
    text[511] = 0;
    return QString::fromWCharArray(text);
}

// The port name a device of the Ports class has, from its own registry key.
QString portNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    const HKEY key = ::SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t name[64];
    DWORD bytes = sizeof name - 2;
    DWORD type = 0;
    QString port;
    if (::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name),
                           &bytes) == ERROR_SUCCESS &&
        type == REG_SZ) {
        name[bytes / sizeof(wchar_t)] = 0;
        port = QString::fromWCharArray(name);
    }
    ::RegCloseKey(key);
    return port;
}

// What the device manager says of each present port: its friendly name, maker and USB ids.
void describeFromDeviceManager(std::vector<SerialDeviceInfo>& out) {
    const HDEVINFO set =
        ::SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        return;
    }
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        const QString port = portNameOf(set, device);
        auto listed = std::find_if(out.begin(), out.end(), [&](const SerialDeviceInfo& d) {
            return DeviceNames::onePort(d.path, port);
        });
        if (port.isEmpty() || listed == out.end()) {
            continue;
        }
        listed->description = deviceProperty(set, device, SPDRP_FRIENDLYNAME);
        if (listed->description.isEmpty()) {
            listed->description = deviceProperty(set, device, SPDRP_DEVICEDESC);
        }
        listed->manufacturer = deviceProperty(set, device, SPDRP_MFG);
        // USB\VID_0403&PID_6001\A12345: the ids and the adapter's serial number.
        wchar_t id[512];
        if (::SetupDiGetDeviceInstanceIdW(set, &device, id, 511, nullptr)) {
            const QString instance = QString::fromWCharArray(id);
            static const QRegularExpression usb(
                QStringLiteral(R"(^USB\\VID_([0-9A-F]{4})&PID_([0-9A-F]{4})\\([^\\&]+)$)"),
                QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = usb.match(instance);
            if (m.hasMatch()) {
                listed->vendorId = static_cast<quint16>(m.captured(1).toUShort(nullptr, 16));
                listed->productId = static_cast<quint16>(m.captured(2).toUShort(nullptr, 16));
                listed->serialNumber = m.captured(3);
            }
        }
    }
    ::SetupDiDestroyDeviceInfoList(set);
}

// COM2 before COM10.
int portNumber(const QString& path) {
    static const QRegularExpression number(QStringLiteral("(\\d+)$"));
    const QRegularExpressionMatch m = number.match(path);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace

std::vector<SerialDeviceInfo> SystemDeviceList::devices() const {
    std::vector<SerialDeviceInfo> out;
    const QMap<QString, QString> ports = registryPorts();
    for (auto it = ports.begin(); it != ports.end(); ++it) {
        SerialDeviceInfo d;
        d.path = DeviceNames::listedDevice(it.key());
        out.push_back(d);
    }
    describeFromDeviceManager(out);
    std::sort(out.begin(), out.end(), [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) {
        const int na = portNumber(a.path);
        const int nb = portNumber(b.path);
        return na != nb ? na < nb : a.path < b.path;
    });
    return out;
}

}  // namespace serial
