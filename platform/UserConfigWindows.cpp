/*
 * Builds the settings path and the data folder list from the environment and the program's
 * location, without creating or checking a folder.
 */
#include "UserConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QtGlobal>

namespace platform {

QString userConfigFilePath(const QString& fileName) {
    QString folder = qEnvironmentVariable("APPDATA");
    // A relative value is not an application data folder.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder = QDir::home().filePath(QStringLiteral("AppData/Roaming"));
    }
    // APPDATA normally holds backslashes; they become the forward slashes QDir works with.
    return QDir(QDir(QDir::fromNativeSeparators(folder)).filePath(QStringLiteral("VORLIX")))
        .filePath(fileName);
}

QStringList programDataFolders() {
    return {QCoreApplication::applicationDirPath()};
}

}  // namespace platform
