#include "SettingsFile.h"

#include "platform/IniFile.h"

namespace programmer {

namespace {

const QString kFile = QStringLiteral("File");
const QString kOptions = QStringLiteral("Options");
const QString kDefaultDir = QStringLiteral("DefaultDir");
const QString kRetain = QStringLiteral("Retain");
const QString kSettings = QStringLiteral("Settings");
const QString kPort = QStringLiteral("Port");
// DefaultDir's value when the file has none: the mark of a first start.
const QString kFirstStartMark = QStringLiteral("ERROR");
const QString kFirstStartDir = QStringLiteral("c:\\");
const QString kDefaultPort = QStringLiteral("COM1");

}  // namespace

StoredSettings SettingsFile::load(bool writeFirstStart) const {
    platform::IniFile ini(m_path);
    if (ini.readString(kFile, kDefaultDir, kFirstStartMark) == kFirstStartMark) {
        if (!writeFirstStart) {
            return {kFirstStartDir, true, true, kDefaultPort};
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
    return values;
}

bool SettingsFile::store(const StoredSettings& values) const {
    platform::IniFile ini(m_path);
    if (!values.saveOnExit) {
        ini.writeString(kOptions, kSettings, QStringLiteral("0"));
        return true;
    }
    ini.writeBool(kOptions, kRetain, values.retain);
    ini.writeString(kOptions, kSettings, QStringLiteral("1"));
    ini.writeString(kOptions, kPort, values.portName);
    return ini.writeString(kFile, kDefaultDir, values.defaultDir);
}

}  // namespace programmer
