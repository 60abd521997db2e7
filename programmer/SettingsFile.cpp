#include "SettingsFile.h"

#include <algorithm>

#include "platform/IniFile.h"

namespace programmer {

namespace {

const QString kFile = QStringLiteral("File");
const QString kOptions = QStringLiteral("Options");
const QString kDefaultDir = QStringLiteral("DefaultDir");
const QString kRetain = QStringLiteral("Retain");
const QString kSettings = QStringLiteral("Settings");
const QString kPort = QStringLiteral("Port");
const QString kBench = QStringLiteral("Bench");
// A row's key in section Bench: Port1, Port2, ...
QString benchKey(int row) {
    return QStringLiteral("Port%1").arg(row + 1);
}
// The bench's keys in the file, in order, up to the first that is missing.
QStringList benchValues(const platform::IniFile& ini) {
    QStringList values;
    const QString missing = QStringLiteral("\n");  // no value read from a line can hold it
    for (int row = 0;; ++row) {
        const QString value = ini.readString(kBench, benchKey(row), missing);
        if (value == missing) {
            return values;
        }
        values << value;
    }
}
// DefaultDir's value when the file has none: the mark of a first start.
const QString kFirstStartMark = QStringLiteral("ERROR");
const QString kFirstStartDir = QStringLiteral("c:\\");
const QString kDefaultPort = QStringLiteral("COM1");

}  // namespace

StoredSettings SettingsFile::load(bool writeFirstStart) const {
    platform::IniFile ini(m_path);
    if (ini.readString(kFile, kDefaultDir, kFirstStartMark) == kFirstStartMark) {
        if (!writeFirstStart) {
            return {kFirstStartDir, true, true, kDefaultPort, {}};
        }
        ini.writeString(kOptions, kRetain, QStringLiteral("1"));
        ini.writeString(kOptions, kSettings, QStringLiteral("1"));
        ini.writeString(kOptions, kPort, kDefaultPort);
        ini.writeString(kFile, kDefaultDir, kFirstStartDir);
    }
    StoredSettings values;
    values.defaultDir = ini.readString(kFile, kDefaultDir, kFirstStartMark);
    values.saveOnExit = ini.readBool(kOptions, kSettings, true);
    values.retain = ini.readBool(kOptions, kRetain, true);
    values.portName = ini.readString(kOptions, kPort, kDefaultPort);
    for (const QString& port : benchValues(ini)) {
        if (!port.isEmpty()) {
            values.benchPorts << port;
        }
    }
    return values;
}

NotKept SettingsFile::store(const StoredSettings& values) const {
    platform::IniFile ini(m_path);
    if (!values.saveOnExit) {
        ini.writeString(kOptions, kSettings, QStringLiteral("0"));
        return {};
    }
    ini.writeBool(kOptions, kRetain, values.retain);
    ini.writeString(kOptions, kSettings, QStringLiteral("1"));
    ini.writeString(kOptions, kPort, values.portName);
    NotKept notKept;
    notKept.folder = !ini.writeString(kFile, kDefaultDir, values.defaultDir);
    QStringList ports;
    for (const QString& port : values.benchPorts) {
        (platform::IniFile::canHold(port) && port.size() <= platform::IniFile::kMaxValueLength
             ? ports
             : notKept.benchPorts)
            << port;
    }
    const int stored = static_cast<int>(benchValues(ini).size());
    for (int row = 0; row < std::max(stored, int(ports.size())); ++row) {
        // Each value is one the file holds: an empty one, or a port let through above.
        ini.writeString(kBench, benchKey(row), ports.value(row));
    }
    return notKept;
}

}  // namespace programmer
