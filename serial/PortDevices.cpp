/*
 * Settles which device a port name opens and words it for the user. find() turns the name into an
 * index that serves both portNames() and m_commandLine, then takes the first source with a
 * non-empty device, ending at the machine's default. The PortDevice it returns carries that
 * source, from which describe(), shownName() and openFailureText() choose their wording. lookup()
 * hands the same search to a driver as a function.
 */
#include "PortDevices.h"

#include <QtGlobal>

#include "platform/IniFile.h"
#include "serial/DeviceNames.h"

namespace serial {

namespace {

const QString kDevicesSection = QStringLiteral("Devices");

}  // namespace

const QStringList& PortDevices::portNames() {
    // The order gives the indexes, and m_commandLine has one slot for each entry, so the list and
    // the array must change together.
    static const QStringList kNames = {QStringLiteral("COM1"), QStringLiteral("COM2"),
                                       QStringLiteral("COM3"), QStringLiteral("COM4")};
    return kNames;
}

int PortDevices::portIndex(const QString& name) {
    // The names the settings file and the port object hold are the four exactly; a name the
    // user types is made one of them first (DeviceNames::portNameCase).
    return portNames().indexOf(name);
}

QString PortDevices::environmentVariable(const QString& portName) {
    return QStringLiteral("VORLIX_") + portName;
}

QString PortDevices::platformDevice(const QString& portName) {
    const int index = portIndex(portName);
    // machineDevice() is given numbers from 1: COM3 has index 2 and asks for 3.
    return index < 0 ? QString() : DeviceNames::machineDevice(index + 1);
}

QString PortDevices::describe(const PortDevice& device) {
    switch (device.source) {
        case DeviceSource::CommandLine:
            return QStringLiteral("command line");
        case DeviceSource::Environment:
            return QStringLiteral("environment variable %1")
                .arg(environmentVariable(device.portName));
        case DeviceSource::Settings:
            return QStringLiteral("settings file");
        case DeviceSource::Default:
            break;
    }
    return QStringLiteral("default");
}

QString PortDevices::shownName(const PortDevice& device) {
    return device.source == DeviceSource::CommandLine ? device.device : device.portName;
}

QString PortDevices::openFailureText(const PortDevice& device, CommError::Code code,
                                     const QString& reason) {
    const QString where =
        device.source == DeviceSource::CommandLine
            ? device.device
            : QStringLiteral("%1 is %2 (%3)").arg(device.portName, device.device, describe(device));
    QString why;
    switch (code) {
        case CommError::Code::NotFound:
        case CommError::Code::Gone:
            why = QStringLiteral("the device does not exist");
            break;
        case CommError::Code::Busy:
            why = QStringLiteral("the device is in use by another program");
            break;
        case CommError::Code::Denied:
            why = QStringLiteral("this user may not open the device");
            break;
        case CommError::Code::Unsupported:
            why = QStringLiteral("the device is not a serial port");
            break;
        case CommError::Code::None:
        case CommError::Code::Other:
            why = QStringLiteral("the system refused to open it");
            break;
    }
    if (!reason.isEmpty()) {
        why += QStringLiteral(" (%1)").arg(reason);
    }
    // With COM2 set to /dev/ttyUSB0 by the environment, code Busy and no reason, this gives "COM2
    // is /dev/ttyUSB0 (environment variable VORLIX_COM2): the device is in use by another
    // program."
    return QStringLiteral("%1: %2.").arg(where, why);
}

PortDevices::PortDevices(QString iniFileName) : m_iniFileName(std::move(iniFileName)) {}

std::optional<PortDevice> PortDevices::find(const QString& name) const {
    const int index = portIndex(name);
    if (index < 0) {
        return std::nullopt;
    }
    const QString& portName = portNames()[index];
    // An empty string means no choice at this source, here and in the steps below, so the search
    // falls through.
    if (!m_commandLine[index].isEmpty()) {
        return PortDevice{portName, m_commandLine[index], DeviceSource::CommandLine};
    }
    const QString fromEnvironment =
        qEnvironmentVariable(environmentVariable(portName).toLatin1().constData());
    if (!fromEnvironment.isEmpty()) {
        return PortDevice{portName, fromEnvironment, DeviceSource::Environment};
    }
    if (!m_iniFileName.isEmpty()) {
        const QString fromSettings =
            platform::IniFile(m_iniFileName).readString(kDevicesSection, portName, QString());
        if (!fromSettings.isEmpty()) {
            return PortDevice{portName, fromSettings, DeviceSource::Settings};
        }
    }
    return PortDevice{portName, platformDevice(portName), DeviceSource::Default};
}

std::vector<PortDevice> PortDevices::all() const {
    std::vector<PortDevice> out;
    for (const QString& name : portNames()) {
        // find() gives nothing only for a name outside portNames(), so the result is dereferenced
        // without a test.
        out.push_back(*find(name));
    }
    return out;
}

void PortDevices::setCommandLineDevice(const QString& portName, const QString& device) {
    const int index = portIndex(portName);
    // A name that is no port is ignored, which also keeps the index inside the array.
    if (index >= 0) {
        m_commandLine[index] = device;
    }
}

void PortDevices::storeDevice(const QString& portName, const QString& device) const {
    // The name is not checked here: pass one of portNames(), since find() reads no other key. The
    // stored device takes effect only while neither the command line nor the environment names
    // one.
    platform::IniFile(m_iniFileName).writeString(kDevicesSection, portName, device);
}

DeviceLookup PortDevices::lookup() const {
    // The copy lets the function outlive this object, as QtCommDriver needs when it calls lookup()
    // on a temporary. A later setCommandLineDevice() on this object does not reach it, so set the
    // device before handing the lookup out.
    return [devices = *this](const std::string& portName) {
        return devices.find(QString::fromStdString(portName));
    };
}

}  // namespace serial
