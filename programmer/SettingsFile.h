#pragma once

#include <QString>
#include <QStringList>

namespace programmer {

// The four values RADLOAD keeps between runs.
struct StoredSettings {
    QString defaultDir;      // the folder remembered for the next start
    bool saveOnExit = true;  // "Save Settings on Exit"
    bool retain = true;      // "Retain User Programming Info"
    QString portName;        // the port the next run opens
    QStringList benchPorts;  // the ports of the bench window's rows, in order
};

// What a close could not keep of the values, since the settings file cannot hold them as they
// are (platform::IniFile::unheld): the folder, and the bench's ports, each of which would be
// lost or read back as another device.
struct NotKept {
    bool folder = false;
    QStringList benchPorts;

    bool isEmpty() const { return !folder && benchPorts.isEmpty(); }
};

// RADLOAD.INI: section File with DefaultDir, section Options with Retain, Settings and Port,
// section Bench with Port1, Port2, ... for the bench window's rows (an empty value is no row;
// an older copy of the program never reads the section).
// Every read and write goes to the file at once; a write the system refuses throws
// platform::IniWriteError ("Unable to write to <file>").
class SettingsFile {
public:
    explicit SettingsFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // The values as a start reads them. A file without DefaultDir (or with exactly "ERROR"
    // there) is a first start: its Retain, Settings, Port and DefaultDir get the first-start
    // values, written to the file first when writeFirstStart is set (a failed write then
    // throws before anything is read) and only assumed otherwise.
    StoredSettings load(bool writeFirstStart) const;
    // What the close stores: with saveOnExit all four values and the bench's ports (a file
    // that has no section Bench gets one only for a bench with rows; a key of a row that has
    // gone is emptied), else only Settings=0. A folder the file cannot hold as it is
    // (platform::IniFile::unheld) is not written and the file keeps the one it had; a bench's
    // port it cannot hold, or that a read would give back cut short, is left out and the rows
    // after it move up. The result says what was not kept.
    NotKept store(const StoredSettings& values) const;

private:
    QString m_path;
};

}  // namespace programmer
