#include "Locations.h"

#include <QDir>
#include <QFileInfo>

#include "platform/IniFile.h"
#include "platform/UserConfig.h"

namespace programmer {

QString settingsFilePath() {
    return platform::userConfigFilePath(kIniFileName);
}

QString runRecordPath(const QString& iniFileName, const QString& given) {
    if (!given.isEmpty()) {
        return QFileInfo(given).absoluteFilePath();
    }
    const QString chosen = platform::IniFile(iniFileName)
                               .readString(QStringLiteral("Record"), QStringLiteral("File"), {});
    if (!chosen.isEmpty()) {
        return QFileInfo(QFileInfo(iniFileName).absoluteDir(), chosen).absoluteFilePath();
    }
    return platform::userDataFilePath(kRunRecordFileName);
}

QStringList helpSearchDirs() {
    return platform::programDataFolders();
}

QString findHelpFile() {
    // The first folder that holds the file wins.
    for (const QString& dir : helpSearchDirs()) {
        const QString path = QDir(dir).filePath(kHelpFileName);
        if (QFileInfo::exists(path)) {
            return QFileInfo(path).absoluteFilePath();
        }
    }
    return {};
}

}  // namespace programmer
