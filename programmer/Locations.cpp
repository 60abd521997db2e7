/*
 * Finds the settings and help files by joining fixed file names to the folders the platform code
 * gives.
 */
#include "Locations.h"

#include <QDir>
#include <QFileInfo>

#include "platform/UserConfig.h"

namespace programmer {

QString settingsFilePath() {
    return platform::userConfigFilePath(kIniFileName);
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
